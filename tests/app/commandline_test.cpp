// The command line: help and version end the run before anything starts; a routine option queues its routine;
// what the parser does not know is an error.
#include "app/commandline.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using app::CommandLine;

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
}

TEST(CommandLine, HelpNamesEveryOptionAndEndsTheRun)
{
    QStringList ran;
    const CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--help")}, twoRoutines(ran));
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Exit);
    EXPECT_EQ(line.exitCode, 0);
    for (const char *text : {"--help", "--version", "--first", "--second", "Первая.", "data/virando.db"})
        EXPECT_TRUE(line.output.contains(QString::fromUtf8(text))) << text << "\n" << line.output.toStdString();
    EXPECT_TRUE(ran.isEmpty());
}

TEST(CommandLine, VersionPrintsNameAndVersion)
{
    QCoreApplication::setApplicationName(QStringLiteral("virando"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8"));
    const CommandLine line = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--version")}, {});
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Exit);
    EXPECT_EQ(line.output, QStringLiteral("virando 9.8\n"));
}

TEST(CommandLine, RoutinesRunInTheOrderTheProgramKnowsThem)
{
    QStringList ran;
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
    for (const QStringList &arguments : {QStringList {QStringLiteral("virando"), QStringLiteral("--nonsense")},
             QStringList {QStringLiteral("virando"), QStringLiteral("file.db")}}) {
        const CommandLine line = app::parseCommandLine(arguments, {});
        EXPECT_EQ(line.outcome, CommandLine::Outcome::Error) << arguments.join(' ').toStdString();
        EXPECT_EQ(line.exitCode, 2);
        EXPECT_FALSE(line.output.isEmpty());
    }
}

} // namespace
