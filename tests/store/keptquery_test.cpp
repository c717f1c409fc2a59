// Statements kept prepared on a SQLite connection: each run binds its own values and reads what is stored now, a
// run left part way holds no lock once it goes, and a run inside a run of the same text reads on its own. The
// server's kept statements are the connection's own (pgconnection_test); its reads hold no lock.
#include "store/sqlite/sql.h"
#include "storefixture.h"
#include "support/rawsql.h"

namespace {

int countFrom(const QSqlDatabase &connection, int qty)
{
    store::sql::KeptQuery q(connection, "SELECT count(*) FROM items WHERE qty >= ?", {qty});
    return q.next() ? q.value(0).toInt() : -1;
}

TEST_F(SqliteStoreTest, AKeptStatementReadsWhatIsStoredNowWithEachRunsValues)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    const QSqlDatabase mine = support::sessionSqlite(s);
    EXPECT_EQ(countFrom(mine, 3), 1);
    EXPECT_EQ(countFrom(mine, 2), 2);
    {
        // Left after its first row of three: the run still ends when the object goes.
        store::sql::KeptQuery q(mine, "SELECT qty FROM items ORDER BY qty");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    // Another workstation that waits for no lock commits at once: nothing of the runs above holds a read.
    const auto other = db.otherWorkstation(0);
    ASSERT_TRUE(support::run(*other, "INSERT INTO items (code, name, qty) VALUES (10, 'd', 4)").ok());
    EXPECT_EQ(countFrom(mine, 3), 2);
    store::sql::KeptQuery q(mine, "SELECT qty FROM items ORDER BY qty");
    QList<int> all;
    while (q.next())
        all << q.value(0).toInt();
    EXPECT_EQ(all, (QList<int> {1, 2, 3, 4}));
}

TEST_F(SqliteStoreTest, ARunInsideARunOfTheSameKeptStatementReadsOnItsOwn)
{
    storeItems({{"a", 1}, {"b", 2}});
    store::DataSession s(*db);
    const QString text = "SELECT name FROM items WHERE qty >= ? ORDER BY qty";
    store::sql::KeptQuery outer(support::sessionSqlite(s), text, {1});
    QStringList seen;
    while (outer.next()) {
        store::sql::KeptQuery inner(support::sessionSqlite(s), text, {2});
        QStringList names;
        while (inner.next())
            names << inner.value(0).toString();
        seen << outer.value(0).toString() + ":" + names.join(",");
    }
    EXPECT_EQ(seen, (QStringList {"a:b", "b:b"}));
    try {
        store::sql::KeptQuery wrong(support::sessionSqlite(s), "SELECT nothing FROM items");
        ADD_FAILURE() << "a statement the engine refuses ran";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), store::GeneralFailure);
    }
    EXPECT_EQ(countFrom(support::sessionSqlite(s), 2), 1);
}

} // namespace
