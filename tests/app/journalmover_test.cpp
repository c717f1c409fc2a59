// The journal's old entries moved at start-up: once the window is up, in steps between the user's events, into
// the year's file beside the database; a file busy with another workstation's commit is tried again later and, busy
// for long, left for another start.
#include "app/journalmover.h"
#include "shellfixture.h"
#include "store/database.h"
#include "store/journalarchive.h"
#include "support/rawsql.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace shelltest {
namespace {

const int OldEntries = 1200; // more than two steps

class JournalMoverTest : public ShellTest
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("data/virando.db")); }

    // The file as an earlier year of work left it: entries of 2009 (over two years before the start's day) and
    // one of the day before the start.
    void earlierWork()
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        store::Database made(file());
        support::run(made, "BEGIN");
        for (int i = 0; i < OldEntries; ++i)
            support::run(made,
                "INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
                "VALUES (?, 'ivanova', 'reg@ws2', 'schedule', ?, 'insert', '[]')",
                {QStringLiteral("2009-%1-15 10:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')), i + 1});
        support::run(made,
            "INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
            "VALUES ('2012-02-01 10:00:00', 'ivanova', 'reg@ws2', 'schedule', 0, 'insert', '[]')");
        support::run(made, "COMMIT");
        support::forgetConnection(made);
    }
    int inYear(int year)
    {
        auto c = support::rawConnection(support::sqlite(), store::journalarchive::yearFile(file(), year), 200);
        support::SqlRows rows = c->run("SELECT count(*) FROM store_journal", {});
        return rows.next() ? rows.value(0).toInt() : -1;
    }
};

TEST_F(JournalMoverTest, OldEntriesLeaveTheFileInStepsOnceTheWindowIsUp)
{
    earlierWork();
    support::ScriptedPrompter prompts;
    start();
    ASSERT_TRUE(startup.isRunning());
    app::JournalMover &mover = startup.journalMover();
    ASSERT_TRUE(mover.running()) << "started with the window";
    EXPECT_EQ(mover.moved(), 0) << "nothing moved before the event loop turns";

    int steps = 0;
    while (mover.step())
        ++steps;
    EXPECT_EQ(steps, (OldEntries + store::journalarchive::StepRows - 1) / store::journalarchive::StepRows);
    EXPECT_EQ(mover.moved(), OldEntries);
    EXPECT_FALSE(mover.running());
    EXPECT_EQ(inYear(2009), OldEntries);
    EXPECT_EQ(support::scalar(*startup.database(), "SELECT count(*) FROM store_journal").toInt(), 1);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(JournalMoverTest, ABusyFileIsTriedAgainLaterAndLeftForAnotherStart)
{
    earlierWork();
    support::ScriptedPrompter prompts;
    start();
    ASSERT_TRUE(startup.isRunning());
    app::JournalMover &mover = startup.journalMover();
    {
        support::SqliteConnection other(file());
        QSqlQuery hold(other.db());
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        for (int i = 1; i < app::JournalMover::BusyTries; ++i)
            EXPECT_TRUE(mover.step()) << "busy " << i << " time(s): tried again later";
        EXPECT_FALSE(mover.step()) << "busy for long: left for another start";
        EXPECT_EQ(mover.moved(), 0);
        ASSERT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
    }
    EXPECT_EQ(support::scalar(*startup.database(), "SELECT count(*) FROM store_journal").toInt(), OldEntries + 1);
    EXPECT_TRUE(startup.isRunning());
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
} // namespace shelltest
