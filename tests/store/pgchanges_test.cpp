// The change log on the server: every writer logged and ordered by the writers' lock, versions read in commit
// order, the log forgotten a step at a time, other sessions' commits learnt without asking the server, locks
// held elsewhere and codes taken by two workstations.
#include "pgfixture.h"
#include "store/changelimits.h"
#include "store/postgres/pgschema.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

using store::RowId;

class PgChanges : public PgStoreTest
{
protected:
    std::unique_ptr<store::Engine> workstation() { return storage->connect("test"); }

    RowId insertOn(store::Engine &e, int code, const QString &name)
    {
        auto t = e.table(items, store::TableScope::Stored);
        return insert(*t, {code, name});
    }

    // Waits until the engine's foreign changes move from `from`, reading its socket whenever it has something
    // (a notification, or the server gone); `from` when nothing came for five seconds.
    static qint64 waitForAMove(store::pg::PgEngine &e, qint64 from)
    {
        QDeadlineTimer deadline(5000);
        for (;;) {
            const qint64 now = e.foreignChanges();
            if (now != from || deadline.hasExpired())
                return now;
            QSocketNotifier readable(e.connection().socket(), QSocketNotifier::Read);
            QSignalSpy spy(&readable, &QSocketNotifier::activated);
            spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
};

TEST_F(PgChanges, EveryWriterIsLoggedAnotherProgramToo)
{
    store::Engine &e = storage->engine();
    EXPECT_EQ(e.tableVersion("items"), 0);
    const RowId mine = insertOn(e, 1, "a");
    const qint64 afterMine = e.tableVersion("items");
    EXPECT_GT(afterMine, 0);
    command("INSERT INTO items (code, name) VALUES (2, 'b')");
    const RowId theirs = scalar("SELECT rowid FROM items WHERE code = 2").toLongLong();
    command("UPDATE items SET qty = 3 WHERE code = 1");
    command("DELETE FROM items WHERE code = 2");
    const store::ChangesSince since = e.changesSince("items", afterMine);
    EXPECT_TRUE(since.complete);
    EXPECT_EQ(since.rows, (QVector<RowId> {mine, theirs}));
    EXPECT_EQ(since.version, e.tableVersion("items"));
    EXPECT_EQ(since.version, scalar("SELECT max(seq) FROM store_changes").toLongLong());
    // Nothing after the latest version; another table's version is its own.
    EXPECT_TRUE(e.changesSince("items", since.version).rows.isEmpty());
    EXPECT_EQ(e.tableVersion("parts"), 0);
}

// A writer that drew its version first and commits last is read after the one that committed first: the second
// writer (another program, with no lock of its own) waits in the log's trigger until the first one commits.
TEST_F(PgChanges, VersionsAreReadInCommitOrderWhenTheFirstToDrawCommitsLast)
{
    store::Engine &reader = storage->engine();
    const RowId old = insertOn(reader, 1, "old");
    const qint64 start = reader.tableVersion("items");
    // What a reader that follows the log knows of the table: the rows it read again.
    QVector<RowId> seen;
    qint64 version = start;
    auto follow = [&] {
        const store::ChangesSince since = reader.changesSince("items", version);
        if (since.complete) {
            seen += since.rows;
        } else {
            const store::pg::Rows all = sql("SELECT rowid FROM items");
            for (int i = 0; i < all.count(); ++i)
                seen << all.value(i, 0).toLongLong();
        }
        version = since.version;
    };

    auto first = workstation();
    ASSERT_TRUE(first->beginWrite().ok());
    const RowId early = insertOn(*first, 2, "early");
    store::pg::Connection late;
    ASSERT_TRUE(late.open(conninfo(), QStringLiteral("late@elsewhere")));
    std::atomic<bool> lateDone {false};
    store::pg::Status lateWrote;
    std::thread writer([&] {
        lateWrote = late.query(QStringLiteral("INSERT INTO items (code, name) VALUES (3, 'late')"));
        lateDone = true;
    });
    // The late writer is either waiting for the writers' lock or, without one, done.
    for (;;) {
        if (lateDone || scalar("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted").toInt() > 0)
            break;
        QThread::yieldCurrentThread();
    }
    follow();
    ASSERT_TRUE(first->commit().ok());
    writer.join();
    ASSERT_TRUE(lateWrote) << lateWrote.message.toStdString();
    follow();
    const RowId lateRow = scalar("SELECT rowid FROM items WHERE code = 3").toLongLong();
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    seen.removeAll(old);
    EXPECT_EQ(seen, (QVector<RowId> {early, lateRow}));
    EXPECT_LT(scalar("SELECT seq FROM store_changes WHERE changed = ?", {early}).toLongLong(),
        scalar("SELECT seq FROM store_changes WHERE changed = ?", {lateRow}).toLongLong());
    EXPECT_GT(version, start);
}

TEST_F(PgChanges, AReaderPastWhatTheLogStillHoldsReadsTheTableWhole)
{
    using store::changelog::KeptEntries;
    using store::changelog::PruneStep;
    store::Engine &e = storage->engine();
    insertOn(e, 1, "a");
    const qint64 seen = e.tableVersion("items");
    command(QStringLiteral("INSERT INTO items (code, name) SELECT 1 + i, 'n' || i FROM generate_series(1, %1) AS i")
                .arg(KeptEntries + PruneStep));
    const qint64 logged = scalar("SELECT count(*) FROM store_changes").toLongLong();
    // Still whole: nothing forgotten yet.
    EXPECT_TRUE(e.changesSince("items", seen).complete);
    ASSERT_TRUE(e.beginWrite().ok());
    e.pruneChanges();
    ASSERT_TRUE(e.commit().ok());
    // One step of the oldest entries goes, no more.
    EXPECT_EQ(scalar("SELECT count(*) FROM store_changes").toLongLong(), logged - PruneStep);
    const store::ChangesSince since = e.changesSince("items", seen);
    EXPECT_FALSE(since.complete);
    EXPECT_TRUE(since.rows.isEmpty());
    EXPECT_EQ(since.version, e.tableVersion("items"));
    // A reader that saw a version the log still reaches reads the changes after it.
    const qint64 late = scalar("SELECT max(seq) FROM store_changes").toLongLong() - 5;
    const store::ChangesSince recent = e.changesSince("items", late);
    EXPECT_TRUE(recent.complete);
    EXPECT_EQ(recent.rows.size(), 5);
}

TEST_F(PgChanges, ForeignChangesMoveWithAnotherSessionsCommitNotWithOnesOwn)
{
    auto mine = workstation();
    auto theirs = workstation();
    auto &own = static_cast<store::pg::PgEngine &>(*mine);
    const qint64 start = mine->foreignChanges();
    // One's own commit, whose notification has come back by the time the commit returns, moves nothing.
    ASSERT_TRUE(mine->beginWrite().ok());
    insertOn(*mine, 1, "a");
    ASSERT_TRUE(mine->commit().ok());
    EXPECT_EQ(mine->foreignChanges(), start);
    // Another engine of the process: known at once.
    ASSERT_TRUE(theirs->beginWrite().ok());
    insertOn(*theirs, 2, "b");
    ASSERT_TRUE(theirs->commit().ok());
    const qint64 afterTheirs = mine->foreignChanges();
    EXPECT_NE(afterTheirs, start);
    EXPECT_EQ(mine->foreignChanges(), afterTheirs);
    // Another program: known once its notification has come.
    command("UPDATE items SET qty = 4 WHERE code = 1");
    const qint64 afterProgram = waitForAMove(own, afterTheirs);
    EXPECT_NE(afterProgram, afterTheirs);
    EXPECT_EQ(mine->foreignChanges(), afterProgram);
    // A work table of one's own is nobody's change.
    mine->createWork("curwork", {store::FieldDef::integer("n")});
    EXPECT_EQ(mine->foreignChanges(), afterProgram);
}

TEST_F(PgChanges, ALostConnectionCountsAsAChangeAndTheNextReadOpensItAgain)
{
    auto mine = workstation();
    auto &own = static_cast<store::pg::PgEngine &>(*mine);
    const int firstSession = own.connection().backendPid();
    const qint64 start = mine->foreignChanges();
    command(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(firstSession));
    const qint64 lost = waitForAMove(own, start);
    EXPECT_NE(lost, start);
    EXPECT_NE(mine->foreignChanges(), lost);
    // The server is still there: the read reconnects, on a session of its own.
    EXPECT_EQ(mine->tableVersion("items"), 0);
    EXPECT_TRUE(own.connection().isOpen());
    EXPECT_NE(own.connection().backendPid(), firstSession);
}

// The writers' lock held by a workstation in its commit, or by another program in the middle of a write: a
// write here says "in use" once the busy wait is over, and goes ahead once the lock is free.
struct HolderCase
{
    const char *name;
    bool program;
};

void PrintTo(const HolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class LockHeldElsewhere : public PgChanges, public ::testing::WithParamInterface<HolderCase>
{
};

TEST_P(LockHeldElsewhere, MakesAWriteInUseAfterTheBusyWait)
{
    auto holder = workstation();
    if (GetParam().program) {
        command("BEGIN");
        command("INSERT INTO items (code, name) VALUES (9, 'held')");
    } else {
        ASSERT_TRUE(holder->beginWrite().ok());
    }
    auto mine = workstation();
    const store::Result refused = mine->beginWrite();
    EXPECT_EQ(refused.number, store::RecordInUse) << refused.message.toStdString();
    EXPECT_FALSE(static_cast<store::pg::PgEngine &>(*mine).connection().inTransaction());
    // A code cannot be taken either while another writer holds the lock.
    if (GetParam().program)
        command("COMMIT");
    else
        ASSERT_TRUE(holder->commit().ok());
    ASSERT_TRUE(mine->beginWrite().ok());
    insertOn(*mine, 1, "mine");
    ASSERT_TRUE(mine->commit().ok());
}

INSTANTIATE_TEST_SUITE_P(PgEngine, LockHeldElsewhere,
    ::testing::Values(HolderCase {"by_a_workstation", false}, HolderCase {"by_another_program", true}),
    [](const ::testing::TestParamInfo<HolderCase> &info) { return std::string(info.param.name); });

TEST_F(PgChanges, CodesTakenByTwoWorkstationsNeverRepeatNorFallBelowTheStoredOnes)
{
    auto a = workstation();
    auto b = workstation();
    auto take = [](store::Engine &e) {
        EXPECT_TRUE(e.beginWrite().ok());
        const qint64 code = e.takeCode("items");
        EXPECT_TRUE(e.commit().ok());
        return code;
    };
    EXPECT_EQ(take(*a), 1);
    EXPECT_EQ(take(*b), 2);
    EXPECT_EQ(take(*a), 3);
    // A code stored by another program above the counter: the next one follows it.
    command("INSERT INTO items (code, name) VALUES (50, 'x')");
    EXPECT_EQ(take(*b), 51);
    EXPECT_EQ(take(*a), 52);
    // Codes given in a transaction that rolled back stay given.
    ASSERT_TRUE(a->beginWrite().ok());
    EXPECT_EQ(a->takeCode("items"), 53);
    ASSERT_TRUE(a->rollback().ok());
    ASSERT_TRUE(a->beginWrite().ok());
    ASSERT_TRUE(a->keepCode("items", 54).ok());
    ASSERT_TRUE(a->commit().ok());
    EXPECT_EQ(take(*b), 54);
    // Keeping never moves a counter back.
    ASSERT_TRUE(b->beginWrite().ok());
    ASSERT_TRUE(b->keepCode("items", 10).ok());
    ASSERT_TRUE(b->commit().ok());
    EXPECT_EQ(take(*a), 55);
    EXPECT_EQ(scalar("SELECT next FROM store_counters WHERE tablename = 'items'").toLongLong(), 56);
}

} // namespace
