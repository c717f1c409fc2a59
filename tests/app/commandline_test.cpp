// The command line: help and version end the run before anything starts; a routine option queues its routine;
// what the parser does not know is an error.
#include "app/commandline.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/dialogrunner.h"
#include "shellfixture.h"
#include "store/datasession.h"
#include "support/fakeoffice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>

namespace {

using app::CommandLine;

// Feeds argument lists to app::parseCommandLine and checks the CommandLine that comes back: its
// outcome, exit code, output and the routines queued in afterShow. The parser tests use two
// made-up options that write their names into the caller's list when run, so a test can tell
// queuing from running; the list is captured by reference and must outlive the parsed line. The
// later tests take the real options from app::startOptions, start the shell, and only then call
// the queued routine themselves, with dialogs and prompts answered by the test.
std::vector<app::StartOption> twoRoutines(QStringList &ran)
{
    return {{QStringLiteral("first"), QStringLiteral("Первая."), [&ran] { ran << QStringLiteral("first"); }},
        {QStringLiteral("second"), QStringLiteral("Вторая."), [&ran] { ran << QStringLiteral("second"); }}};
}

TEST(CommandLine, NoArgumentsRunsTheProgramAsUsual)
{
    QStringList ran;
    const CommandLine line = app::parseCommandLine({QStringLiteral("virando")}, twoRoutines(ran));
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Run);
    EXPECT_TRUE(line.afterShow.empty());
    EXPECT_FALSE(line.server.has_value()) << "no server: data/server.conf decides";
}

TEST(CommandLine, ServerOptionCarriesItsConnectionStringAndShowsInTheHelp)
{
    QStringList ran;
    // The connection string contains a space but is one argument, so it must arrive whole. The
    // option after it is still read as an option, which is why one routine is queued.
    const CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--server"),
                                    QStringLiteral("host=db.clinic dbname=virando"), QStringLiteral("--first")},
            twoRoutines(ran));
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run);
    EXPECT_EQ(line.server, std::optional<QString>(QStringLiteral("host=db.clinic dbname=virando")));
    EXPECT_EQ(line.afterShow.size(), 1u);
    // Only the first equals sign separates the name from the value: "--server=host=db.clinic"
    // gives "host=db.clinic".
    const CommandLine joined = app::parseCommandLine(
        {QStringLiteral("virando"), QStringLiteral("--server=host=db.clinic")}, twoRoutines(ran));
    EXPECT_EQ(joined.server, std::optional<QString>(QStringLiteral("host=db.clinic")));
    // With nothing after it the option has no value, and the line is refused instead of running
    // without a server.
    const CommandLine missing
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--server")}, twoRoutines(ran));
    EXPECT_EQ(missing.outcome, CommandLine::Outcome::Error);
    EXPECT_EQ(missing.exitCode, 2);

    const CommandLine help
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--help")}, twoRoutines(ran));
    // The help text is wrapped, so a phrase may be split by a line break and indentation.
    // simplified() turns each run of white space into one space, and a phrase with spaces in it
    // can then be found.
    const QString text = help.output.simplified();
    for (const char *shown : {"--server <СТРОКА>", "data/server.conf", "без пароля", "host=db.clinic dbname=virando"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << help.output.toStdString();
}

TEST(CommandLine, HelpNamesEveryOptionAndEndsTheRun)
{
    QStringList ran;
    const CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--help")}, twoRoutines(ran));
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Exit);
    EXPECT_EQ(line.exitCode, 0);
    for (const char *text :
        {"Использование: ", "Параметры:", "--help", "--version", "--first", "--second", "Первая.", "data/virando.db"})
        EXPECT_TRUE(line.output.contains(QString::fromUtf8(text))) << text << "\n" << line.output.toStdString();
    // The help lists both routines, yet neither may have run.
    EXPECT_TRUE(ran.isEmpty());
}

TEST(CommandLine, VersionPrintsNameAndVersion)
{
    // The version line is built from the application's name and version, so both are set to known
    // values first.
    QCoreApplication::setApplicationName(QStringLiteral("virando"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8"));
    const CommandLine line = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--version")}, {});
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Exit);
    EXPECT_EQ(line.output, QStringLiteral("virando 9.8\n"));
}

TEST(CommandLine, RoutinesRunInTheOrderTheProgramKnowsThem)
{
    QStringList ran;
    // The arguments name second before first, but the expected order is that of the option list:
    // first, then second.
    const CommandLine line = app::parseCommandLine(
        {QStringLiteral("virando"), QStringLiteral("--second"), QStringLiteral("--first")}, twoRoutines(ran));
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run);
    ASSERT_EQ(line.afterShow.size(), 2u);
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs while the line is read";
    for (const auto &routine : line.afterShow)
        routine();
    EXPECT_EQ(ran, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(CommandLine, UnknownOptionAndStrayArgumentAreErrors)
{
    // Each case pairs an argument list with its exact message. An unknown option is reported
    // without its dashes, so "--nonsense" appears as "nonsense".
    const QList<std::pair<QStringList, QString>> cases = {{{QStringLiteral("virando"), QStringLiteral("--nonsense")},
                                                              QStringLiteral("Неизвестный параметр «nonsense».\n")},
        {{QStringLiteral("virando"), QStringLiteral("file.db")}, QStringLiteral("Лишний аргумент: file.db\n")}};
    for (const auto &[arguments, message] : cases) {
        const CommandLine line = app::parseCommandLine(arguments, {});
        EXPECT_EQ(line.outcome, CommandLine::Outcome::Error) << arguments.join(' ').toStdString();
        EXPECT_EQ(line.exitCode, 2);
        EXPECT_EQ(line.output, message);
    }
}

// The monthly report has no pad: its option starts the program as usual and then opens the report's dialogs.
class ReportOption : public shelltest::ShellTest
{
protected:
    // The handler outlives a test body, while the handlers set below capture local variables by
    // reference. It is cleared here, so that it goes even when an ASSERT leaves the test early,
    // and before the shell is taken down.
    void TearDown() override
    {
        framework::DialogRunner::setHandler({});
        ShellTest::TearDown();
    }
};

TEST_F(ReportOption, OpensTheDoctorDialogThenThePeriodDialogOnceTheWindowIsShown)
{
    // These are the program's own options, so the test also covers that the report is registered
    // under this name.
    const std::vector<app::StartOption> options = app::startOptions();
    const CommandLine help = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--help")}, options);
    EXPECT_TRUE(help.output.contains(QStringLiteral("--doctor-report"))) << help.output.toStdString();
    // The help wraps descriptions to the width that the longest option name leaves.
    EXPECT_TRUE(help.output.simplified().contains(QStringLiteral("месячный отчёт врача"))) << help.output.toStdString();

    const CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--doctor-report")}, options);
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run);
    ASSERT_EQ(line.afterShow.size(), 1u);

    // Parsing has only queued the routine. The window has to be up before the test calls it, as it
    // would be in a normal run.
    start();
    ASSERT_TRUE(window()->isVisible());
    QStringList shown;
    // The handler takes the place of the user: it notes each dialog's object name and title and
    // answers Rejected. The second dialog and the final message are expected all the same, so that
    // answer does not stop the routine.
    framework::DialogRunner::setHandler([&shown](QDialog &dialog) {
        shown << dialog.objectName() + QLatin1Char(' ') + dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    // The fake office has to be in place while the routine runs; its state then tells how many
    // workbooks were made.
    const support::FakeOfficeInPlace office;
    line.afterShow.front()();
    // Nobody to report in the empty database: no workbook, and the user is told so.
    EXPECT_EQ(shown,
        (QStringList {QStringLiteral("frmselectdoctor Выберите доктора"), QStringLiteral("dates Введите период")}));
    // The handler types nothing into the dialogs, so doctor code 1 and October 2012 are not input
    // from this test.
    EXPECT_EQ(prompts.texts(), QStringList {"За октябрь 2012 г. у врача с кодом 1 нет пациентов для отчета."});
    EXPECT_EQ(office.state->workbooks, 0);
}

TEST_F(ReportOption, WithoutTheOfficeSaysSoBeforeAskingAnything)
{
    const CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--doctor-report")}, app::startOptions());
    ASSERT_EQ(line.afterShow.size(), 1u);
    start();
    int dialogs = 0;
    // Here the dialogs are only counted, because the right number is zero.
    framework::DialogRunner::setHandler([&dialogs](QDialog &) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    QTemporaryDir empty;
    // settings() gives access to one shared object, so a copy is kept. It is put back straight
    // after the call and before the checks, so that a failing ASSERT cannot leave the changed
    // directories to later tests.
    const reports::SpreadsheetSettings saved = reports::Spreadsheet::settings();
    // An empty directory as the only place to look means that the office's modules cannot be
    // found.
    reports::Spreadsheet::settings().moduleDirs = {empty.path()};
    line.afterShow.front()();
    reports::Spreadsheet::settings() = saved;
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.last().text.startsWith(QStringLiteral("Для отчета нужна программа LibreOffice Calc")))
        << prompts.last().text.toStdString();
    EXPECT_FALSE(prompts.last().text.contains(QStringLiteral("1426")));
}

// The voucher expiry step has no pad either: its option starts the program and then asks about today's leavers.
using ExpiryOption = shelltest::ShellTest;

TEST_F(ExpiryOption, NamesAndDeletesThePatientEndingOnTheWorkingDateOnceTheWindowIsShown)
{
    const std::vector<app::StartOption> options = app::startOptions();
    const CommandLine help = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--help")}, options);
    EXPECT_TRUE(help.output.contains(QStringLiteral("--expire-vouchers"))) << help.output.toStdString();

    const CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--expire-vouchers")}, options);
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run);
    ASSERT_EQ(line.afterShow.size(), 1u);

    start();
    ASSERT_TRUE(window()->isVisible());
    // The expiry works from the program's working date, not the computer's clock; the rows below
    // are placed around this date.
    ASSERT_EQ(clinic::globals().fromdate, shelltest::Today);
    qint64 leaving = 0;
    {
        // The inner block closes this session before the routine opens the patients for itself.
        store::DataSession session(*framework::app().database);
        store::Cursor &patients = session.open(clinic::table::patients);
        // With table buffering both appended rows wait in the cursor and are stored by the single
        // commit() below.
        patients.setBuffering(store::Buffering::OptimisticTable);
        auto add = [&patients](const QString &name, const QDateTime &end) {
            patients.append();
            patients.setValue(QStringLiteral("name"), name);
            patients.setValue(QStringLiteral("begintime"), QDateTime(shelltest::Today.addDays(-10), QTime(0, 0)));
            patients.setValue(QStringLiteral("endtime"), end);
            // The code is read before the commit, so the row must already have it once appended.
            // The expected message needs it.
            return patients.value(QStringLiteral("code")).toLongLong();
        };
        // The two stays end one minute apart, on either side of midnight: 23:59 on the working
        // date is due for deletion, 00:00 on the next day is not. This catches a comparison that
        // is wrong by a day at the edge.
        leaving = add(QStringLiteral("Яковлев Яков"), QDateTime(shelltest::Today, QTime(23, 59)));
        add(QStringLiteral("Абрамов Борис"), QDateTime(shelltest::Today.addDays(1), QTime(0, 0)));
        ASSERT_TRUE(patients.commit().ok());
    }
    // The answer must be waiting before the routine runs, since the question is asked inside that
    // call.
    prompts.script({framework::Answer::Ok});
    line.afterShow.front()();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Удаление отдыхающих, у которых 02.02.2012 истекает срок путевки:\rФИО: Яковлев Яков Код: %1\r")
            .arg(leaving));
    // A new session reads what is stored, so the count shows the deletion itself and not the state
    // of an old cursor.
    store::DataSession session(*framework::app().database);
    store::Cursor &patients = session.open(clinic::table::patients);
    ASSERT_EQ(patients.recordCount(), 1);
    EXPECT_EQ(patients.value(QStringLiteral("name")).toString().trimmed(), QStringLiteral("Абрамов Борис"));
}

} // namespace
