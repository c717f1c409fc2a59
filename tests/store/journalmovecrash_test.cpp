// A workstation killed in the middle of a step of the journal's move: the step runs in a child process that kills
// itself just before, or while the engine runs, the k-th statement of its transaction over the database file and
// the year's file, for every k in turn; after each kill both files are whole and every entry is in exactly one
// of them, the step's entries all in the one or all in the other.
#include "store/database.h"
#include "store/journalarchive.h"
#include "store/sqlite/sql.h"
#include "store/sqlite/sqlitestorage.h"
#include "support/childprogram.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sqlite3.h>

namespace {

namespace archive = store::journalarchive;

const QDate WorkingDate(2027, 1, 2);
const int StepEntries = 5;

// Counts the statements from the step's BEGIN on; kills the process just before the k-th, or a few steps of
// the engine's program into it.
struct KillPoint
{
    int k = 0; // 0: never
    bool during = false;
    ::sqlite3 *handle = nullptr;
    int seen = 0;
    int lastCommit = 0;
    void operator()(const char *statement)
    {
        if (seen == 0 && std::strncmp(statement, "BEGIN", 5) != 0)
            return;
        ++seen;
        if (std::strncmp(statement, "COMMIT", 6) == 0)
            lastCommit = seen;
        if (seen != k)
            return;
        if (!during)
            std::raise(SIGKILL);
        sqlite3_progress_handler(
            handle, 4, [](void *) -> int { return std::raise(SIGKILL); }, nullptr);
    }
};

// movingJournal <database> <k>[+]: one step of the move; answers "moved <n> last <statement of COMMIT>".
const support::RoleRegistration movingJournal("movingJournal", [](const QStringList &arguments) {
    store::Database database(arguments.value(0));
    auto &storage = dynamic_cast<store::sqlite::SqliteStorage &>(database.storage());
    const QSqlDatabase connection = storage.journalConnection();
    const QString killAt = arguments.value(1);
    const bool during = killAt.endsWith(QLatin1Char('+'));
    KillPoint point {during ? killAt.chopped(1).toInt() : killAt.toInt(), during, store::sql::handleOf(connection)};
    int moved = 0;
    store::Result r;
    {
        support::StatementTrace trace(connection, [&point](const char *s) { point(s); });
        r = archive::step(database, WorkingDate, &moved, StepEntries);
    }
    support::answer(QStringLiteral("moved %1 last %2 %3").arg(moved).arg(point.lastCommit).arg(r.message));
    return r.ok() ? 0 : 1;
});

class JournalMoveCrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<support::TestDatabase>(dir.filePath("data/test.db"), [](store::Database &) {});
        db->run("INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
                "VALUES ('2026-06-01 10:00:00', 'ivanova', 'reg@ws2', 'schedule', 0, 'insert', '[]')");
    }

    // The next step's old entries, all of 2024; their records, each entry's own. (The file gives the identity of
    // an entry moved away to the next entry it stores: the entries are told apart by their records.)
    QList<qint64> oldEntries()
    {
        QList<qint64> ids;
        for (int i = 0; i < StepEntries; ++i) {
            ++made;
            db->run("INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
                    "VALUES (?, 'ivanova', 'reg@ws2', 'schedule', ?, 'insert', '[]')",
                {QStringLiteral("2024-01-01 10:00:00").replace(11, 2, QString::number(10 + made % 10)), made});
            ids << made;
        }
        return ids;
    }

    QList<qint64> recordsIn(const QString &file)
    {
        QList<qint64> ids;
        if (!QFileInfo::exists(file))
            return ids;
        auto c = support::rawConnection(support::sqlite(), file, 2000);
        support::SqlRows whole = c->run("PRAGMA integrity_check", {});
        EXPECT_TRUE(whole.next() && whole.value(0).toString() == "ok") << file.toStdString();
        support::SqlRows q = c->run("SELECT name FROM sqlite_master WHERE name = 'store_journal'", {});
        if (!q.next())
            return ids;
        support::SqlRows rows = c->run("SELECT record FROM store_journal WHERE record > 0 ORDER BY record", {});
        while (rows.next())
            ids << rows.value(0).toLongLong();
        return ids;
    }

    QString run(const QString &k)
    {
        support::ChildProgram child("movingJournal", {dir.filePath("data/test.db"), k});
        return child.next();
    }

    QTemporaryDir dir;
    std::unique_ptr<support::TestDatabase> db;
    int made = 0;
};

TEST_F(JournalMoveCrash, AStepKilledAtAnyStatementMovesItsEntriesWholeOrNotAtAll)
{
    const QString main = dir.filePath("data/test.db");
    const QString year = archive::yearFile(main, 2024);
    // A step without a kill: its statements counted up to the COMMIT.
    QList<qint64> everyOld = oldEntries();
    const QString counted = run("0");
    ASSERT_TRUE(counted.startsWith(QStringLiteral("moved %1 last ").arg(StepEntries))) << counted.toStdString();
    const int last = counted.split(' ').value(3).toInt();
    ASSERT_GT(last, 3);

    for (int k = 1; k <= last; ++k) {
        for (const QString &kill : {QString::number(k), QString::number(k) + QLatin1Char('+')}) {
            const QList<qint64> step = oldEntries();
            everyOld += step;
            {
                support::ChildProgram child("movingJournal", {main, kill});
                EXPECT_TRUE(child.crashed()) << "no kill at statement " << kill.toStdString();
            }
            const QList<qint64> journal = recordsIn(main), moved = recordsIn(year);
            int inJournal = 0, inYear = 0;
            for (qint64 id : step) {
                inJournal += journal.count(id);
                inYear += moved.count(id);
            }
            EXPECT_TRUE((inJournal == StepEntries && inYear == 0) || (inJournal == 0 && inYear == StepEntries))
                << "kill at " << kill.toStdString() << ": " << inJournal << " left, " << inYear << " moved";
            for (qint64 id : std::as_const(everyOld))
                ASSERT_EQ(journal.count(id) + moved.count(id), 1)
                    << "entry " << id << ", kill at " << kill.toStdString();
            EXPECT_EQ(journal.size() + moved.size(), everyOld.size()) << "an entry doubled";
            // Whatever the kill left, the next step moves the rest.
            const QString after = run("0");
            EXPECT_TRUE(after.startsWith("moved ")) << after.toStdString();
        }
    }
    EXPECT_EQ(recordsIn(year), everyOld);
    EXPECT_TRUE(recordsIn(main).isEmpty());
    EXPECT_EQ(db->scalar("SELECT count(*) FROM store_journal WHERE record = 0").toInt(), 1) << "the newer entry";
}

} // namespace
