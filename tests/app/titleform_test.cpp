// The splash window: how it looks, and that it closes once, by a click or by its timer.
#include "app/titleform.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The timer's firing, done by the test instead of waiting five seconds.
void fire(QTimer *timer)
{
    // Invoked by name because QTimer's timeout is a private signal that other code cannot emit. It
    // is emitted even when the timer is stopped, which the tests of a late firing depend on.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
}

TEST(TitleForm, CaptionIconPictureAndFixedCentredWindow)
{
    app::TitleForm form;
    form.show();
    EXPECT_EQ(form.objectName(), QStringLiteral("TitleForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Вирандо"));
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_EQ(form.size(), QSize(480, 300)) << "the size of buvet.jpg";
    EXPECT_EQ(form.frameGeometry().center(), form.screen()->availableGeometry().center());

    QTimer *timer = form.TitleTimer();
    EXPECT_EQ(timer->objectName(), QStringLiteral("TitleTimer"));
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isActive());
}

TEST(TitleForm, CannotBeMoved)
{
    app::TitleForm form;
    form.show();
    const QPoint home = form.pos();
    form.move(home + QPoint(-150, 40));
    // Lets the window answer the move through its events before the position is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.pos(), home);
}

TEST(TitleForm, ClickClosesAtOnceAndTheTimerLaterDoesNothing)
{
    app::TitleForm form;
    // Connected before the window is shown, so that no closing can be missed.
    QSignalSpy closed(&form, &app::TitleForm::closed);
    form.show();
    QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, QPoint(200, 120));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.count(), 1);
    // The click must also stop the timer, not merely hide the window.
    EXPECT_FALSE(form.TitleTimer()->isActive());

    // Fires a timer that is already stopped, as a timeout arriving late would, and the count must
    // stay at 1.
    fire(form.TitleTimer());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.count(), 1) << "closed a second time at five seconds";
}

TEST(TitleForm, TimerClosesTheWindowOnItsFirstFiringOnly)
{
    app::TitleForm form;
    QSignalSpy closed(&form, &app::TitleForm::closed);
    form.show();
    fire(form.TitleTimer());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.count(), 1);

    // After the timer has closed the window, both ways of closing are tried again, and neither may
    // emit closed a second time.
    fire(form.TitleTimer());
    QTest::mouseClick(&form, Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
