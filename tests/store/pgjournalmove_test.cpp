// The journal's bound on a server: a staff login, which may only read and add to the journal, moves old entries
// through the administrators' function and can remove none itself; a step the server cuts in the middle leaves
// every entry once where it was.
#include "pgfixture.h"
#include "store/database.h"
#include "store/journalarchive.h"
#include "store/serverdatabase.h"

#include <QDeadlineTimer>
#include <QThread>

#include <thread>

namespace {

namespace archive = store::journalarchive;

const QDate WorkingDate(2027, 1, 2);

class PgJournalMove : public PgStoreTest
{
protected:
    void oldEntries(int count)
    {
        for (int i = 1; i <= count; ++i)
            sql("INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
                "VALUES (?, 'ivanova', 'reg@ws2', 'schedule', ?, 'insert', '[]')",
                {QStringLiteral("2024-05-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0')), i});
    }
    // Every identity of the journal and of the year, in order; each once when nothing is lost or doubled.
    QString identities(const QString &table)
    {
        if (scalar("SELECT to_regclass(?)::text", {table}).isNull())
            return {};
        return scalar(QStringLiteral("SELECT string_agg(rowid::text, ',' ORDER BY rowid) FROM %1").arg(table))
            .toString();
    }
    QString allIdentities()
    {
        return scalar("SELECT string_agg(rowid::text, ',' ORDER BY rowid) FROM (SELECT rowid FROM store_journal "
                      "UNION ALL SELECT rowid FROM store_journal_2024) e")
            .toString();
    }
    void person(const QString &name)
    {
        command(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
        command(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(name, QString::fromLatin1(store::StaffRole)));
    }
    store::pg::Status as(const QString &user, const QString &text)
    {
        store::pg::Connection c;
        const store::pg::Status opened = c.open(conninfo() + QStringLiteral(" user=") + user, "psql@ws2");
        return opened ? c.command(text) : opened;
    }
};

TEST_F(PgJournalMove, AStaffLoginMovesOldEntriesButMayRemoveNone)
{
    {
        store::Database made(openStorage(), QStringLiteral("server"));
        store::grantServerRoles(made);
    }
    person("nurse_jm");
    oldEntries(3);
    sql("INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
        "VALUES ('2026-05-01 10:00:00', 'ivanova', 'reg@ws2', 'schedule', 9, 'insert', '[]')");

    EXPECT_EQ(as("nurse_jm", "DELETE FROM store_journal").sqlState, "42501");
    EXPECT_EQ(as("nurse_jm", "UPDATE store_journal SET login = 'someone'").sqlState, "42501");

    store::Database staff(openStorage("nurse_jm"), QStringLiteral("server"));
    ASSERT_FALSE(staff.isReadOnly()) << staff.readOnlyReason().toStdString();
    int moved = 0;
    const store::Result r = archive::step(staff, WorkingDate, &moved);
    ASSERT_TRUE(r.ok()) << r.message.toStdString() << " " << r.detail.toStdString();
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(scalar("SELECT count(*) FROM store_journal").toInt(), 1);
    EXPECT_EQ(scalar("SELECT tableowner FROM pg_tables WHERE tablename = 'store_journal_2024'").toString(),
        QString::fromLatin1(store::AdminRole));
    // The year is read by the staff, and kept from them as the journal is.
    EXPECT_TRUE(as("nurse_jm", "SELECT count(*) FROM store_journal_2024").ok());
    EXPECT_EQ(as("nurse_jm", "DELETE FROM store_journal_2024").sqlState, "42501");
    EXPECT_EQ(as("nurse_jm", "INSERT INTO store_journal_2024 (at, record) VALUES ('2024-01-01', 1)").sqlState, "42501");
}

// The step is held inside its one statement (a trigger of the year's table waits for a lock the test holds) and
// the server ends its session there, as when the workstation's connection dies: nothing of the step stays.
TEST_F(PgJournalMove, AStepTheServerCutsLeavesEveryEntryOnceWhereItWas)
{
    int moved = 0;
    {
        store::Database db(openStorage(), QStringLiteral("server"));
        oldEntries(6);
        ASSERT_TRUE(archive::step(db, WorkingDate, &moved, 2).ok());
        ASSERT_EQ(moved, 2);
    }
    const QString before = allIdentities();
    const QString journalBefore = identities("store_journal");
    command("CREATE FUNCTION held() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN PERFORM pg_advisory_xact_lock(4242); RETURN NEW; END $$");
    command("CREATE TRIGGER held BEFORE INSERT ON store_journal_2024 FOR EACH ROW WHEN (NEW.record = 5) "
            "EXECUTE FUNCTION held()");
    command("SELECT pg_advisory_lock(4242)");

    store::Result cut;
    std::thread mover([&] {
        store::Database db(openStorage(), QStringLiteral("server"));
        int n = 0;
        cut = archive::step(db, WorkingDate, &n, 4);
    });
    // The step's session, once it waits in the middle of its statement.
    QVariant pid;
    for (QDeadlineTimer deadline(20000); pid.isNull() && !deadline.hasExpired(); QThread::yieldCurrentThread())
        pid = scalar("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                     "AND query LIKE '%store_journal_move%'");
    ASSERT_FALSE(pid.isNull()) << "the step never waited";
    EXPECT_EQ(scalar("SELECT CASE WHEN pg_terminate_backend(?) THEN 1 ELSE 0 END", {pid}).toInt(), 1);
    mover.join();
    EXPECT_FALSE(cut.ok());
    command("SELECT pg_advisory_unlock(4242)");

    EXPECT_EQ(allIdentities(), before) << "an entry lost or doubled";
    EXPECT_EQ(identities("store_journal"), journalBefore);
    command("DROP TRIGGER held ON store_journal_2024");
    store::Database db(openStorage(), QStringLiteral("server"));
    ASSERT_TRUE(archive::step(db, WorkingDate, &moved, 10).ok());
    EXPECT_EQ(moved, 4);
    EXPECT_EQ(allIdentities(), before);
    EXPECT_EQ(identities("store_journal"), QString());
}

} // namespace
