// The error handler's message, and every error that escapes an event handler reaching it.
#include "app/shellapplication.h"
#include "framework/errlog.h"
#include "store/error.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

// Checks how an error becomes a message box, from the text layout up to exceptions thrown while an
// event is being delivered. The table of cases pins down the text alone; one test calls ErrLog
// directly and inspects the box. The remaining tests throw inside ShellApplication::deliver or a
// guarded button handler, with ErrLog installed as the current error handler, and read the result
// from a scripted prompter. The handler is shared state, so the fixture saves the previous one and
// puts it back.
struct TextCase
{
    const char *name;
    int number;
    QString message;
    QString statement;
    int line;
    QString routine;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty on purpose: it only ties the parameter type to the test suite.
class ErrLogText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ErrLogText, ThreeLinesSeparatedByCarriageReturns)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(framework::errLogText(c.number, c.message, c.statement, c.line, c.routine), c.expected);
}

// Both numbers are right-aligned to six places after one space: 12 gets four padding spaces, 1585
// gets two, and the seven digits of 1234567 widen the field without being cut. Empty parts keep
// their separators, so the last case ends in a space. The case name becomes part of the test's
// name and therefore has to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Numbers, ErrLogText,
    ::testing::Values(TextCase {"Error12", 12, QStringLiteral("Нет текущей записи."), QStringLiteral("SKIP"), 5,
                          QStringLiteral("frmdoct.cmdnext.click"),
                          QStringLiteral("Ошибка возникла в: frmdoct.cmdnext.click\rERROR:     12 Нет текущей записи.\r"
                                         "В операторе:      5 SKIP")},
        TextCase {"FourDigits", 1585, QStringLiteral("Запись изменена другим пользователем."),
            QStringLiteral("UPDATE graphics"), 123, QStringLiteral("UpdateRows"),
            QStringLiteral("Ошибка возникла в: UpdateRows\rERROR:   1585 Запись изменена другим пользователем.\r"
                           "В операторе:    123 UPDATE graphics")},
        TextCase {"WiderThanTheField", 1234567, QStringLiteral("m"), QStringLiteral("s"), 7654321, QStringLiteral("r"),
            QStringLiteral("Ошибка возникла в: r\rERROR: 1234567 m\rВ операторе: 7654321 s")},
        TextCase {"EmptyParts", 1, QString(), QString(), 0, QString(),
            QStringLiteral("Ошибка возникла в: \rERROR:      1 \rВ операторе:      0 ")}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(ErrLog, ShowsOneBoxWithOnlyOkNoTitleAndNoIcon)
{
    // ErrLog is given no prompter, so this one has to exist before the call to receive the box.
    support::ScriptedPrompter prompts;
    framework::ErrLog(12, QStringLiteral("Нет текущей записи."), QStringLiteral("SKIP"), 5, QStringLiteral("frmdoct"));
    ASSERT_EQ(prompts.messages().size(), 1u);
    const support::Message &m = prompts.last();
    EXPECT_EQ(m.text,
        QStringLiteral("Ошибка возникла в: frmdoct\rERROR:     12 Нет текущей записи.\r"
                       "В операторе:      5 SKIP"));
    EXPECT_TRUE(m.title.isEmpty());
    EXPECT_EQ(m.buttons, framework::Buttons::Ok);
    EXPECT_EQ(m.icon, framework::Icon::None);
}

// The error handler in place for the span of one test.
class EscapedErrors : public ::testing::Test
{
protected:
    // Keeps the handler that was in place, because TearDown must restore it even when a test has
    // installed another or none.
    void SetUp() override { previous = framework::setErrorHandler(&framework::ErrLog); }
    void TearDown() override { framework::setErrorHandler(previous); }

    QEvent event {QEvent::User};
    QObject receiver;
    support::ScriptedPrompter prompts;
    framework::ErrorHandler previous;
};

TEST_F(EscapedErrors, StoreErrorGoesToErrLogAndTheNextEventIsHandled)
{
    receiver.setObjectName(QStringLiteral("cmdnext"));
    // The receiver has a name of its own, but the error already carries a routine, and that
    // routine is what the message shows.
    const bool handled = ShellApplication::deliver(&receiver, &event, []() -> bool {
        throw store::Error(store::NoCurrentRecord, QStringLiteral("Нет текущей записи."), QStringLiteral("SKIP"), 5,
            QStringLiteral("frmdoct.cmdnext.click"));
    });
    // An exception that was caught and reported makes the event count as not handled.
    EXPECT_FALSE(handled);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Ошибка возникла в: frmdoct.cmdnext.click\rERROR:     12 "
                       "Нет текущей записи.\rВ операторе:      5 SKIP"));

    // The assignment also serves as the return value, so deliver() must pass true through. The
    // message count staying at 1 shows that the second event reported nothing.
    bool ran = false;
    EXPECT_TRUE(ShellApplication::deliver(&receiver, &event, [&] { return ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(prompts.messages().size(), 1u);
}

TEST_F(EscapedErrors, AGuardedButtonHandlersErrorNeverComesOutOfTheToolkitsDispatch)
{
    QPushButton button(QStringLiteral("Далее"));
    button.setObjectName(QStringLiteral("cmdnext"));
    int clicks = 0;
    // The guard has its own routine name, "cmdnext.Click", but the expected message shows the one
    // stored in the error; the guard does not overwrite it.
    QObject::connect(&button, &QPushButton::clicked, &button, framework::guarded(QStringLiteral("cmdnext.Click"), [&] {
        // Only the first click throws, so the second can show that the button still works.
        if (++clicks == 1)
            throw store::Error(store::NoCurrentRecord, QStringLiteral("Нет текущей записи."), QStringLiteral("SKIP"), 5,
                QStringLiteral("frmdoct.cmdnext.click"));
    }));
    button.show();
    // A click delivered as the program's own dispatch delivers it: through the toolkit's event handling. An
    // error unwound through it would make the release count as not handled.
    const auto click = [&] {
        bool handled = true;
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The release names the left button as its cause but reports no button as still held,
            // which is the state after a real release.
            QMouseEvent mouse(type, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // deliver() stands before `&& handled` so that the release is sent even if the press
            // was not handled; the other way round, the short circuit would skip it. The result is
            // true only if both events were handled.
            handled = ShellApplication::deliver(&button, &mouse, [&] {
                return QCoreApplication::instance()->notify(&button, &mouse);
            }) && handled;
        }
        return handled;
    };
    EXPECT_TRUE(click()) << "the error stayed in the handler";
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Ошибка возникла в: frmdoct.cmdnext.click\rERROR:     12 "
                       "Нет текущей записи.\rВ операторе:      5 SKIP"));

    EXPECT_TRUE(click());
    EXPECT_EQ(clicks, 2) << "the button goes on working after the error";
    EXPECT_EQ(prompts.messages().size(), 1u);
}

TEST_F(EscapedErrors, ErrorWithoutARoutineNamesTheObjectThatHandledTheEvent)
{
    QTimer timer;
    timer.setObjectName(QStringLiteral("TitleTimer"));
    // A plain std::exception has no number, line, statement or routine. The message fills these
    // with 1, 0, the event type's name "User" and the receiver's class and object name,
    // "QTimer.TitleTimer".
    ShellApplication::deliver(&timer, &event, []() -> bool { throw std::runtime_error("bad_alloc"); });
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Ошибка возникла в: QTimer.TitleTimer\rERROR:      1 bad_alloc\rВ операторе:      0 User"));
}

TEST_F(EscapedErrors, WithoutAHandlerTheErrorGoesOn)
{
    // With no handler set, deliver() lets the exception pass to its caller and shows no box.
    // TearDown still restores the handler saved in SetUp.
    framework::setErrorHandler(nullptr);
    EXPECT_THROW(
        ShellApplication::deliver(&receiver, &event, []() -> bool { throw store::Error(store::GeneralFailure, "x"); }),
        store::Error);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(EscapedErrors, HandlerPutInPlaceForAShortSpanAndRestored)
{
    std::vector<int> caught;
    // setErrorHandler() returns the handler it replaces, here the ErrLog installed by SetUp, and
    // the same value is used to restore it.
    framework::ErrorHandler saved = framework::setErrorHandler(
        [&](int number, const QString &, const QString &, int, const QString &) { caught.push_back(number); });
    ShellApplication::deliver(&receiver, &event, []() -> bool { throw store::Error(1700, "in use"); });
    framework::setErrorHandler(saved);
    ShellApplication::deliver(&receiver, &event, []() -> bool { throw store::Error(1585, "changed"); });

    EXPECT_EQ(caught, std::vector<int> {1700});
    // One message in total: 1700 went only to the temporary handler, and 1585 went only to ErrLog
    // after the restore.
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("ERROR:   1585 changed")));
}

} // namespace
