// Commit: conflicts with another workstation, locks, unique indexes, transactions and codes.
#include "storefixture.h"
#include "support/rawsql.h"

#include <QDateTime>
#include <QProcess>

using store::Buffering;

namespace {

// A revert after a conflict shows what the other workstation stored, whether or not the table was read again
// between the change and the commit (the pending row keeps its buffer over a re-read).
struct RevertCase
{
    // The name becomes the suffix of the test through the lambda at the instantiation, so it must
    // be unique in the suite and hold just letters, digits and underscores.
    const char *name;
    bool readAgainBefore;
};

class RevertAfterAConflict : public StoreCaseTest<RevertCase>
{
};

TEST_P(RevertAfterAConflict, ShowsTheStoredRow)
{
    storeItems({{"a", 1}, {"b", 2}});
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    c.goTop();
    c.setValue("qty", 5);
    auto other = otherWorkstation();
    support::run(*other, "UPDATE items SET qty = 8 WHERE name = 'a'");
    if (testCase().readAgainBefore) {
        c.goBottom(); // the table is read again here; the pending row keeps its buffer
        c.goTop();
        EXPECT_EQ(c.value("qty").toInt(), 5);
    }
    ASSERT_EQ(c.commit().number, store::ChangedByOther);
    c.revert();
    c.goTop();
    EXPECT_EQ(c.value("qty").toInt(), 8);
    EXPECT_EQ(c.oldValue("qty").toInt(), 8);
}

INSTANTIATE_TEST_SUITE_P(Store, RevertAfterAConflict,
    ::testing::ValuesIn(
        support::onEngines<RevertCase>({{"straight_after", false}, {"after_the_table_was_read_again", true}})),
    support::namedOnEngine<RevertCase>());

// Another workstation holds the write lock: its own connection on the file, or another program (the sqlite3
// shell) that keeps a write transaction open. A commit and a transaction say "record in use" within the busy
// timeout rather than hang, and the buffer waits until the lock is released.
enum class Holder
{
    // A second Database in this process holds the lock through a query on its connection.
    Connection,
    // The sqlite3 shell holds the lock, so the wait is on a lock owned by a different process.
    Process
};

struct LockCase
{
    const char *name;
    Holder holder;
};

class LockHeldElsewhere : public StoreCaseTest<LockCase>
{
};

TEST_P(LockHeldElsewhere, GivesRecordInUseUntilItIsReleased)
{
    storeItems({{"a", 1}});
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    c.goTop();
    c.setValue("qty", 2);

    auto other = otherWorkstation();
    QProcess holder;
    if (testCase().holder == Holder::Connection) {
        ASSERT_TRUE(support::run(*other, engineSql().beginWriting()).ok());
    } else {
        holder.start("sqlite3", {dir.filePath("data/test.db")});
        ASSERT_TRUE(holder.waitForStarted(5000));
        holder.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        ASSERT_TRUE(holder.waitForReadyRead(5000));
        ASSERT_TRUE(holder.readAll().contains("held"));
    }

    EXPECT_EQ(c.commit().number, store::RecordInUse);
    EXPECT_EQ(mine.begin().number, store::RecordInUse);
    EXPECT_EQ(mine.transactionLevel(), 0);
    EXPECT_TRUE(c.hasPendingChanges());

    if (testCase().holder == Holder::Connection) {
        ASSERT_TRUE(support::run(*other, "ROLLBACK").ok());
    } else {
        holder.write("ROLLBACK;\n.quit\n");
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(5000));
    }
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT qty FROM items").toInt(), 2);
}

// The other process is the sqlite3 shell: a holder of SQLite's file alone.
INSTANTIATE_TEST_SUITE_P(Store, LockHeldElsewhere,
    ::testing::ValuesIn(
        support::onEngines<LockCase>({{"another_connection", Holder::Connection}, {"another_process", Holder::Process}},
            [](const support::Engine &engine, const LockCase &c) {
                return c.holder != Holder::Process || engine.kind == support::Engine::Kind::Sqlite;
            })),
    support::namedOnEngine<LockCase>());

TEST_P(StoreTest, AUniqueIndexFailsAndKeepsEveryRowPending)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.setValue("qty", 4);
    c.append();
    c.setValue("name", "a");
    const store::Bookmark appended = c.bookmark();
    const store::Result r = c.commit();
    EXPECT_EQ(r.number, store::UniqueIndexViolated);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(r.stage, store::CommitStage::Insertion);
    EXPECT_TRUE(r.row == appended);
    // All or nothing: the other change of the commit was not kept either.
    EXPECT_EQ(storedScalar("SELECT qty FROM items").toInt(), 1);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 1);
    EXPECT_TRUE(c.hasPendingChanges());
    // The insertion that was rolled back left no rowid behind: the row is still an append.
    EXPECT_EQ(c.rowState(), store::RowState::Appended);
    c.setValue("name", "b");
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 2);
    EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'a'").toInt(), 4);
    EXPECT_FALSE(c.hasPendingChanges());
}

struct RuleCase
{
    const char *name;
    bool refusingTrigger; // a trigger of the table refuses every insertion
    int expected;
};

class RuleErrors : public StoreCaseTest<RuleCase>
{
};

TEST_P(RuleErrors, EachRuleHasItsNumber)
{
    using store::FieldDef;
    store::TableDef t;
    t.name = "ruled";
    FieldDef must = FieldDef::integer("must");
    must.notNull = true;
    FieldDef positive = FieldDef::integer("positive");
    positive.check = "positive >= 0";
    t.fields = {FieldDef::integer("id"), must, positive, FieldDef::integer("low"), FieldDef::integer("high")};
    t.indexes = {store::IndexDef {"ruled_pk", {"id"}, true}};
    t.recordChecks = {"low <= high"};
    db->defineTable(t);
    if (testCase().refusingTrigger)
        db.run(engineSql().refuseInsertions("ruled"));

    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "ruled");
    c.append();
    c.setValue("id", 1);
    c.setValue("must", 1);
    const std::string name = testCase().name;
    if (name == "Null")
        c.setValue("must", QVariant());
    if (name == "FieldRule")
        c.setValue("positive", -1);
    if (name == "RecordRule")
        c.setValue("low", 5);
    EXPECT_EQ(c.commit().number, testCase().expected);
}

INSTANTIATE_TEST_SUITE_P(Store, RuleErrors,
    ::testing::ValuesIn(support::onEngines<RuleCase>(
        {{"Null", false, store::NullNotAllowed}, {"FieldRule", false, store::FieldRuleViolated},
            {"RecordRule", false, store::RecordRuleViolated}, {"Trigger", true, store::TriggerFailed}})),
    support::namedOnEngine<RuleCase>());

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

TEST_P(StoreTest, ARolledBackTransactionLeavesStoredDataAndReturnsRowsToPending)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = s.open("items");
    store::Cursor &p = s.open("parts");
    c.setBuffering(Buffering::OptimisticTable);
    p.setBuffering(Buffering::OptimisticTable);
    c.goTop();
    c.setValue("qty", 3);
    p.append();
    p.setValue("label", "x");
    ASSERT_TRUE(s.begin().ok());
    ASSERT_TRUE(c.commit().ok());
    ASSERT_TRUE(p.commit().ok());
    EXPECT_FALSE(c.hasPendingChanges());
    s.rollback();
    EXPECT_EQ(storedScalar("SELECT qty FROM items").toInt(), 1);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM parts").toInt(), 0);
    EXPECT_TRUE(c.hasPendingChanges());
    EXPECT_TRUE(p.hasPendingChanges());
    c.revert();
    p.revert();
    c.goTop();
    EXPECT_EQ(c.value("qty").toInt(), 1);
    EXPECT_EQ(p.recordCount(), 0);
}

TEST_P(StoreTest, AnEndedTransactionKeepsItsCommits)
{
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    {
        store::Transaction t(s);
        ASSERT_TRUE(t.result().ok());
        c.append();
        c.setValue("name", "kept");
        ASSERT_TRUE(c.commit().ok());
        ASSERT_TRUE(t.end().ok());
    }
    {
        store::Transaction t(s); // the guard rolls back what it did not end
        c.append();
        c.setValue("name", "dropped");
        ASSERT_TRUE(c.commit().ok());
    }
    EXPECT_EQ(storedScalar(engineSql().joinedInStorageOrder("items", "name")).toString(), "kept");
    EXPECT_TRUE(c.hasPendingChanges());
}

TEST_P(StoreTest, TwoWorkstationsAppendingAtOnceGetDistinctCodes)
{
    auto other = otherWorkstation();
    store::DataSession one(*db);
    store::DataSession two(*other);
    store::Cursor &a = one.open("items");
    store::Cursor &b = two.open("items");
    a.setBuffering(Buffering::OptimisticTable);
    b.setBuffering(Buffering::OptimisticTable);
    QSet<qlonglong> codes;
    for (int i = 0; i < 5; ++i) {
        a.append();
        a.setValue("name", QString("a%1").arg(i));
        codes.insert(a.value("code").toLongLong());
        b.append();
        b.setValue("name", QString("b%1").arg(i));
        codes.insert(b.value("code").toLongLong());
    }
    EXPECT_EQ(codes.size(), 10);
    // A reverted append leaves a gap: its code is never given again.
    const qlonglong dropped = a.value("code").toLongLong();
    a.revertCurrent();
    a.append();
    EXPECT_GT(a.value("code").toLongLong(), dropped);
    ASSERT_TRUE(a.commit().ok());
    ASSERT_TRUE(b.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(DISTINCT code) FROM items").toInt(), 10);
}

TEST_P(StoreTest, AnOlderFileKeepsItsRowsWhenAFieldIsAdded)
{
    storeItems({{"a", 1}});
    store::TableDef wider = *db->table("items");
    wider.fields.append(store::FieldDef::text("note", 20));
    db->defineTable(wider);
    store::DataSession s(*db);
    store::Cursor &c = s.open("items");
    EXPECT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.value("note").toString(), QString(20, ' '));
}

TEST_P(StoreTest, ASecondCursorOfTheTableForgetsWhatARolledBackTransactionWrote)
{
    store::DataSession s(*db);
    store::Cursor &writer = s.open("items");
    store::Cursor &reader = s.open("items", "items2");
    writer.setBuffering(Buffering::OptimisticTable);
    ASSERT_TRUE(s.begin().ok());
    writer.append();
    writer.setValue("name", "temp");
    ASSERT_TRUE(writer.commit().ok());
    reader.goTop();
    EXPECT_EQ(reader.recordCount(), 1); // the session sees its own transaction
    s.rollback();
    reader.goTop();
    EXPECT_EQ(reader.recordCount(), 0);
    EXPECT_TRUE(writer.hasPendingChanges());
}

TEST_P(StoreTest, ACodeGivenInsideARolledBackTransactionIsNeverGivenAgain)
{
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    ASSERT_TRUE(s.begin().ok());
    c.append();
    c.setValue("name", "mine");
    const qlonglong mine = c.value("code").toLongLong();
    s.rollback();
    ASSERT_TRUE(c.hasPendingChanges()); // the append is pending again, with its code

    auto other = otherWorkstation();
    store::DataSession theirs(*other);
    store::Cursor &t = openBuffered(theirs, "items");
    t.append();
    t.setValue("name", "theirs");
    EXPECT_NE(t.value("code").toLongLong(), mine);
    ASSERT_TRUE(t.commit().ok());
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(DISTINCT code) FROM items").toInt(), 2);
}

// Values that the stored form keeps differently from the buffer must not look changed by another user.
TEST_P(StoreTest, ASecondCommitOfARowIsNoConflictWhateverItsValuesHeld)
{
    store::DataSession s(*db);
    store::Cursor &p = openBuffered(s, "parts");
    p.append();
    p.setValue("at", QDateTime(QDate(2012, 3, 5), QTime(9, 30, 15, 250)));
    ASSERT_TRUE(p.commit().ok());
    // Blank, yet a text.
    EXPECT_EQ(storedScalar("SELECT " + engineSql().storedType("label") + " FROM parts").toString(), "text");
    EXPECT_EQ(p.value("at").toDateTime(), QDateTime(QDate(2012, 3, 5), QTime(9, 30, 15)));
    p.setValue("label", "second");
    EXPECT_TRUE(p.commit().ok());

    store::Cursor &w = s.createWorkTable("curnotes", {store::FieldDef::text("note", 0)});
    w.setBuffering(Buffering::OptimisticTable);
    w.append();
    w.setValue("note", "trailing  ");
    ASSERT_TRUE(w.commit().ok());
    w.setValue("note", "again  ");
    EXPECT_TRUE(w.commit().ok());
}

TEST_P(StoreTest, ACommitThatFailsUnexpectedlyHoldsNoLockAndKeepsTheBuffer)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.setValue("qty", 2);
    auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, "DROP TABLE items").ok());
    // The table went away under the session (a file replaced, say): an unexpected error, thrown.
    EXPECT_THROW(c.commit(), store::Error);
    EXPECT_TRUE(c.hasPendingChanges());
    EXPECT_TRUE(support::run(*other, engineSql().beginWriting()).ok());
    support::run(*other, "ROLLBACK");
}

} // namespace
