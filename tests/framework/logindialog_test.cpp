// The server's login dialog driven as a person would: typing the name and the password, OK and Cancel.
#include "formfixture.h"
#include "framework/logindialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the real login dialog with key and mouse events, then reads its result and accessors.
// Each test builds the dialog on the stack, so the typed name and password can still be read after
// the dialog has closed.
class Login : public ::testing::Test
{
protected:
    void open(framework::LoginDialog &dialog)
    {
        // QDialog::open() returns at once, unlike exec(), so the test goes on to send its events
        // while the dialog is up. Waiting for exposure makes sure the window is there before focus
        // is checked.
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
};

TEST_F(Login, TypedNameAndPasswordAreWhatOkHandsOn)
{
    framework::LoginDialog dialog(QStringLiteral("db.clinic"));
    open(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Вход на сервер базы данных"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("server"))->text(), QStringLiteral("Сервер: db.clinic"));
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    // No name was passed to the constructor, so the cursor starts in the name box; with a known
    // name it starts in the password box.
    EXPECT_TRUE(dialog.userEdit()->hasFocus());
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "nobody to log in yet";

    fixture::typeText(dialog.userEdit(), QStringLiteral("ёлкина"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    QTest::keyClick(dialog.userEdit(), Qt::Key_Tab);
    EXPECT_TRUE(dialog.passwordEdit()->hasFocus());
    // Capitals, a space and a punctuation mark check that the password is handed on unaltered.
    fixture::typeText(dialog.passwordEdit(), QStringLiteral("Пароль 1!"));
    EXPECT_NE(dialog.passwordEdit()->displayText(), QStringLiteral("Пароль 1!")) << "the password is not shown";
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.userName(), QStringLiteral("ёлкина"));
    EXPECT_EQ(dialog.password(), QStringLiteral("Пароль 1!"));
}

TEST_F(Login, AKnownNameLeavesOnlyThePasswordAndEnterLogsIn)
{
    framework::LoginDialog dialog(QStringLiteral("db.clinic"), QStringLiteral("nurse"));
    open(dialog);
    EXPECT_TRUE(dialog.passwordEdit()->hasFocus());
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("secret"));
    // Return in the password box must do what a click on OK does.
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.userName(), QStringLiteral("nurse"));
    EXPECT_EQ(dialog.password(), QStringLiteral("secret"));
}

TEST_F(Login, CancelGivesUpTheLogin)
{
    framework::LoginDialog dialog(QStringLiteral("db.clinic"), QStringLiteral("nurse"));
    open(dialog);
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("secret"));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A dialog that is still open also reports Rejected, so it is this check that shows Cancel
    // closed it.
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
