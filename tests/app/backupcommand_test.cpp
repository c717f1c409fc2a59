// `--backup FILE`: the checked copy of the working directory's file, written while others may work, and said;
// refused together with another command and for a server's database, which its own tools back up.
#include "app/admincommands.h"
#include "app/commandline.h"
#include "app/startup.h"
#include "clinic/tables.h"
#include "store/database.h"
#include "store/datasession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using app::AdminCommand;

// Calls app::runAdminCommand directly on a temporary directory and checks the exit code, the two
// output texts and the file that results; the last test checks only how the option is parsed. The
// fixture's backup() gathers normal output in out and errors in err, which the tests compare after
// each call. A test that needs a source database has to create it first, since SetUp checks only
// the directory itself.
class BackupCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    int backup(const QString &file, const std::optional<QString> &server = std::nullopt)
    {
        // Both streams append to the fixture's strings, so text from an earlier call stays there
        // until a test clears it.
        QTextStream outStream(&out), errStream(&err);
        const int code
            = app::runAdminCommand({AdminCommand::Kind::Backup, file}, dir.path(), server, {}, outStream, errStream);
        outStream.flush();
        errStream.flush();
        return code;
    }

    QTemporaryDir dir;
    QString out, err;
};

TEST_F(BackupCommandTest, TheFileIsCopiedCheckedAndSaid)
{
    const QString source = app::Startup::databasePath(dir.path());
    {
        // The inner block ends the life of db before the backup runs, so the copy is made from a
        // finished file that this test no longer holds open.
        store::DatabaseOptions options;
        options.prepareNew = [](store::Database &made) { clinic::defineTables(made); };
        store::Database db(source, options);
        clinic::defineTables(db);
    }
    const QString copy = dir.filePath("copy.db");
    ASSERT_EQ(backup(copy), 0) << err.toStdString();
    EXPECT_EQ(out,
        QStringLiteral("Резервная копия базы данных %1 записана в файл %2 и проверена.\n")
            .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(copy)));
    EXPECT_TRUE(err.isEmpty());
    // Opening the copy and reading a table from it proves more than that a file exists: it must be
    // writable for the program and have a patients table with no rows.
    store::Database opened(copy);
    clinic::defineTables(opened);
    EXPECT_FALSE(opened.isReadOnly());
    store::DataSession session(opened);
    EXPECT_EQ(session.open(QStringLiteral("patients")).recordCount(), 0);
}

TEST_F(BackupCommandTest, WithoutAFileOrOnAServerNothingIsWritten)
{
    const QString copy = dir.filePath("copy.db");
    // No database has been created in the directory yet, so the command ends with 2 and names the
    // path where it looked.
    EXPECT_EQ(backup(copy), 2);
    EXPECT_EQ(err,
        QStringLiteral("Файла базы данных %1 нет.\n")
            .arg(QDir::toNativeSeparators(app::Startup::databasePath(dir.path()))));
    // Without this the first refusal would still stand in front of the second one, and the
    // comparison below would fail.
    err.clear();
    EXPECT_EQ(backup(copy, QStringLiteral("host=db.clinic dbname=virando")), 2);
    EXPECT_EQ(err,
        QStringLiteral("База данных программы на сервере: ее резервную копию делают средствами сервера (pg_dump), "
                       "как сказано в руководстве.\n"));
    // Both refusals were given the same target path, so one check covers them both.
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST(BackupCommandLine, TheOptionCarriesItsFileAndStandsAlone)
{
    const app::CommandLine line
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--backup"), QStringLiteral("copy.db")}, {});
    EXPECT_EQ(line.outcome, app::CommandLine::Outcome::Run);
    EXPECT_EQ(line.admin.kind, AdminCommand::Kind::Backup);
    EXPECT_EQ(line.admin.file, QStringLiteral("copy.db"));

    // The same valid option becomes an error as soon as a second administrator command stands
    // beside it.
    const app::CommandLine both
        = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--backup"), QStringLiteral("copy.db"),
                                    QStringLiteral("--create-schema")},
            {});
    EXPECT_EQ(both.outcome, app::CommandLine::Outcome::Error);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(both.output, QStringLiteral("Команда --backup дается без других команд администратора.\n"));

    const app::CommandLine help = app::parseCommandLine({QStringLiteral("virando"), QStringLiteral("--help")}, {});
    EXPECT_TRUE(help.output.contains(QStringLiteral("--backup <ФАЙЛ>"))) << help.output.toStdString();
}

} // namespace
