// Errors thrown by handlers that the toolkit calls are handed to the error handler where the handler runs:
// nothing unwinds through the toolkit's dispatch, and the signal's other handlers still run.
#include "framework/errlog.h"
#include "shellfixture.h"
#include "store/error.h"

#include <QPushButton>

#include <stdexcept>

namespace shelltest {
namespace {

// One case for GuardedHandler: a body that throws, and the exact text expected from the prompter
// after ErrLog has formatted the error.
struct Thrown
{
    const char *name;
    std::function<void()> raise;
    QString text; // what ErrLog shows
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure,
// instead of the raw bytes of the struct.
void PrintTo(const Thrown &t, std::ostream *os)
{
    *os << t.name;
}

// The error handler is shared by the whole process, so SetUp keeps the one it replaces and
// TearDown puts it back; otherwise ErrLog would stay installed for later tests.
class GuardedHandler : public ::testing::TestWithParam<Thrown>
{
protected:
    void SetUp() override { previous = framework::setErrorHandler(&framework::ErrLog); }
    void TearDown() override { framework::setErrorHandler(std::move(previous)); }

    support::ScriptedPrompter prompts;
    framework::ErrorHandler previous;
};

TEST_P(GuardedHandler, HandsTheErrorOverInPlaceAndTheSignalsOtherHandlersRun)
{
    QPushButton button(QStringLiteral("Далее"));
    int later = 0;
    // Qt calls slots in the order they were connected. The throwing handler goes first, so the
    // counter below is reached only if the error was stopped inside the guarded one.
    QObject::connect(&button, &QPushButton::clicked, &button,
        framework::guarded(QStringLiteral("frmdoct.cmdnext.Click"), GetParam().raise));
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++later; });
    button.show();

    // Under the tests' plain application an error that left the handler would come out of the click here.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(later, 1) << "the handler connected after the failing one ran";
    // An ASSERT, because last() on the next line needs a message to exist.
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text, GetParam().text);
    // The second click shows that the failure left both connections in place: the counter and the
    // message count each go from 1 to 2.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(later, 2);
    EXPECT_EQ(prompts.messages().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Handlers, GuardedHandler,
    ::testing::Values(
        Thrown {"storeErrorWithItsRoutine",
            [] {
                // This error carries its own routine, spelled with a small "click", and the
                // expected text keeps that spelling. The other two cases name no routine and so
                // show the "Click" name passed to guarded(). Numbers are right-aligned in seven
                // columns: five spaces before 12, three before 2091.
                throw store::Error(store::NoCurrentRecord, QStringLiteral("Нет текущей записи."),
                    QStringLiteral("SKIP"), 5, QStringLiteral("frmdoct.cmdnext.click"));
            },
            QStringLiteral("Ошибка возникла в: frmdoct.cmdnext.click\rERROR:     12 Нет текущей записи.\rВ операторе:  "
                           "    5 SKIP")},
        Thrown {"storeErrorNamedByTheHandler",
            [] { throw store::Error(store::FileDamaged, QString(), QStringLiteral("SELECT * FROM doctors")); },
            QStringLiteral("Ошибка возникла в: frmdoct.cmdnext.Click\rERROR:   2091 Файл базы данных поврежден.\rВ "
                           "операторе:      0 SELECT * FROM doctors")},
        Thrown {"otherError", [] { throw std::runtime_error("boom"); },
            QStringLiteral("Ошибка возникла в: frmdoct.cmdnext.Click\rERROR:      1 boom\rВ операторе:      0 ")}),
    [](const ::testing::TestParamInfo<Thrown> &info) { return std::string(info.param.name); });

TEST_F(ShellTest, AFormThatFailsToOpenIsReportedByItsPadAndTheMenuGoesOn)
{
    start();
    // The factory throws before any form exists, so the pad's handler has to deal with the error
    // and no window may be left in the area.
    framework::app().forms.add(QStringLiteral("frmdoct"), []() -> framework::kurform * {
        throw store::Error(store::FileDamaged, QString(), QStringLiteral("SELECT * FROM doctors"));
    });
    clickPad(QStringLiteral("doctors"));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Ошибка возникла в: mmenu.doctors\rERROR:   2091 Файл базы данных поврежден.\rВ операторе:  "
                       "    0 SELECT * FROM doctors"));
    EXPECT_EQ(openWindows(QStringLiteral("frmdoct")), 0);

    standIn(QStringLiteral("frmproc"));
    clickPad(QStringLiteral("procedures"));
    EXPECT_EQ(openWindows(QStringLiteral("frmproc")), 1) << "the next pad opens its form";
}

} // namespace
} // namespace shelltest
