// What a commit sends: a Whole transaction takes no savepoint and is rolled back whole by a failure inside it;
// a table's version is read once under the lock and then known; the change log is pruned only once it holds
// more than it keeps, and then a step below it.
#include "store/changelimits.h"
#include "store/query.h"
#include "storefixture.h"
#include "support/sentstatements.h"

namespace {

using store::TransactionMode;

TEST_P(StoreTest, AWholeTransactionTakesNoSavepointAndReadsTheVersionOnceBeforeAndOnceAfter)
{
    store::DataSession s(*db);
    store::Cursor &parts = openBuffered(s, "parts");
    support::SentStatements watch(s);
    ASSERT_TRUE(s.begin(TransactionMode::Whole).ok());
    const qint64 before = store::tableVersion(s, "parts");
    EXPECT_EQ(store::tableVersion(s, "parts"), before);
    parts.appendRow({1, "first"});
    ASSERT_TRUE(parts.commit().ok());
    const qint64 after = store::tableVersion(s, "parts");
    ASSERT_TRUE(s.end().ok());

    EXPECT_EQ(watch.containing("SAVEPOINT"), 0) << watch.sent.join('\n').toStdString();
    EXPECT_EQ(watch.containing("RELEASE"), 0);
    // The version read before the writes, and the one after them with the log's extent.
    EXPECT_EQ(watch.containing("store_changes"), 2) << watch.sent.join('\n').toStdString();
    EXPECT_GT(after, before);
    EXPECT_EQ(after, storedScalar("SELECT MAX(seq) FROM store_changes WHERE tablename = 'parts'").toLongLong());
    // Outside the lock the version is read again each time: another workstation may commit meanwhile.
    support::storeRows(*otherWorkstation(), "parts", {"itemcode", "label"}, {{2, "theirs"}});
    EXPECT_GT(store::tableVersion(s, "parts"), after);
}

// A commit that fails inside a Whole transaction takes the whole of it back at once: nothing of it is stored,
// nothing more is written until the caller rolls back, and the rows committed in it are pending again.
TEST_P(StoreTest, AFailedCommitOfAWholeTransactionTakesItAllBackAndNothingMoreIsWritten)
{
    storeItems({{"taken", 1}});
    store::DataSession s(*db);
    store::Cursor &parts = openBuffered(s, "parts");
    store::Cursor &items = openBuffered(s, "items");
    items.append(); // its code is given here, outside the transaction
    items.setValue("name", "taken");
    store::Transaction transaction(s, TransactionMode::Whole);
    ASSERT_TRUE(transaction.result().ok());
    parts.appendRow({1, "kept?"});
    ASSERT_TRUE(parts.commit().ok());
    EXPECT_EQ(items.commit().number, store::UniqueIndexViolated);

    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM parts").toInt(), 0) << "rolled back at once, the lock let go";
    parts.appendRow({2, "after"});
    EXPECT_FALSE(parts.commit().ok());
    EXPECT_FALSE(transaction.end().ok());
    transaction.rollback();
    EXPECT_EQ(s.transactionLevel(), 0);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM parts").toInt(), 0);
    EXPECT_TRUE(parts.hasPendingChanges());
    EXPECT_TRUE(items.hasPendingChanges());

    // The next transaction works as any.
    items.revert();
    store::Transaction next(s, TransactionMode::Whole);
    ASSERT_TRUE(parts.commit().ok());
    ASSERT_TRUE(next.end().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM parts").toInt(), 2);
}

// A code given in a Whole transaction before its first write stays given when the transaction fails; once it
// has written, no code can be kept given by its rollback, and none is given.
TEST_P(StoreTest, AWholeTransactionGivesCodesOnlyBeforeItsFirstWriteAndKeepsThemGiven)
{
    storeItems({{"taken", 1}});
    store::DataSession s(*db);
    store::Cursor &items = openBuffered(s, "items");
    ASSERT_TRUE(s.begin(TransactionMode::Whole).ok());
    items.append();
    items.setValue("name", "taken");
    const qlonglong mine = items.value("code").toLongLong();
    EXPECT_EQ(items.commit().number, store::UniqueIndexViolated);
    s.rollback();
    ASSERT_TRUE(items.hasPendingChanges());

    auto other = otherWorkstation();
    store::DataSession theirs(*other);
    store::Cursor &t = openBuffered(theirs, "items");
    t.append();
    t.setValue("name", "theirs");
    EXPECT_GT(t.value("code").toLongLong(), mine);
    ASSERT_TRUE(t.commit().ok());

    items.setValue("name", "mine");
    ASSERT_TRUE(s.begin(TransactionMode::Whole).ok());
    ASSERT_TRUE(items.commit().ok());
    EXPECT_THROW(items.append(), store::Error);
    s.rollback();
}

// The log holds more than it keeps after another program's bulk write: the next commit prunes it a step, down
// below what it keeps, and the commits after it send no prune until a step more is logged.
TEST_P(StoreTest, AFullLogIsPrunedAStepBelowWhatItKeepsAndThenLeftAlone)
{
    using store::changelog::KeptAfterPrune;
    using store::changelog::KeptEntries;
    using store::changelog::PruneStep;
    storeItems({{"a", 1}});
    ASSERT_TRUE(support::run(*otherWorkstation(),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO parts (itemcode, label) SELECT i, 'p' FROM n")
            .arg(KeptEntries))
                    .ok());
    const qint64 logged = storedScalar("SELECT COUNT(*) FROM store_changes").toLongLong();
    ASSERT_GT(logged, KeptEntries);
    ASSERT_GE(logged + 1 - PruneStep, KeptAfterPrune); // the step, not the floor, bounds the prune

    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.setValue("qty", 2);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM store_changes").toLongLong(), logged + 1 - PruneStep);

    support::SentStatements watch(s);
    c.setValue("qty", 3);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(watch.containing("DELETE FROM store_changes"), 0) << watch.sent.join('\n').toStdString();
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM store_changes").toLongLong(), logged + 2 - PruneStep);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
