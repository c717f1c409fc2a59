// Statements of the typed queries: stored forms come back as the engine keeps them, and a session's run sees
// what its open transaction wrote while the database's own connection does not.
#include "store/query.h"
#include "storefixture.h"

namespace {

TEST_P(StoreTest, AQueryGivesIntegersRealsTextsAndNullsAsStored)
{
    storeItems({{"b", 3}, {"a", 2}});
    store::DataSession s(*db);
    store::Query q(s, "SELECT qty, qty * 0.5, name, day FROM items WHERE qty >= ? ORDER BY qty", {3});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(q.value(0).toLongLong(), 3);
    EXPECT_EQ(q.value(1).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1.5);
    EXPECT_EQ(q.value(2).typeId(), QMetaType::QString);
    EXPECT_EQ(q.value(2).toString(), "b");
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_FALSE(q.next());
}

TEST_P(StoreTest, ASessionsQueryRunsInsideItsOpenTransaction)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    const QString count = "SELECT count(*) FROM items";
    ASSERT_TRUE(s.begin());
    // Written on the session's own connection, inside its transaction.
    s.engine().run("INSERT INTO items (code, name, qty) VALUES (7, 'z', 9)", {})->next();
    const auto countOn = [&](const auto &where) {
        store::Query q(where, count);
        return q.next() ? q.value(0).toInt() : -1;
    };
    EXPECT_EQ(countOn(s), 2);
    EXPECT_EQ(countOn(*db), 1);
    s.rollback();
    EXPECT_EQ(countOn(s), 1);
}

TEST_P(StoreTest, AQueryTheEngineRefusesThrowsTheStoresError)
{
    store::DataSession s(*db);
    try {
        store::Query wrong(s, "SELECT nothing FROM items");
        ADD_FAILURE() << "a statement the engine refuses ran";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), store::GeneralFailure);
        EXPECT_EQ(e.statement(), "SELECT nothing FROM items");
    }
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
