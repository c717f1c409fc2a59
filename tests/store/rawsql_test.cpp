// Another program's SQL on a test's database: rows read whole and named, its own connection that holds nothing
// between statements but a transaction it opened, upper() and lower() of every alphabet, and the same on a
// PostgreSQL server.
#include "storefixture.h"
#include "support/pgserver.h"
#include "support/rawsql.h"

#include <gtest/gtest.h>

namespace {

TEST_P(StoreTest, AnotherProgramsRowsComeWholeAndByName)
{
    storeItems({{"b", 2}, {"a", 1}, {"c", 3}});
    support::SqlRows rows = db.run("SELECT name, qty AS Amount FROM items WHERE qty >= ? ORDER BY name", {2});
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.columns(), 2);
    EXPECT_FALSE(rows.value(0).isValid()) << "no row is current before the first next()";
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString().trimmed(), "b");
    EXPECT_EQ(rows.value("amount").toInt(), 2) << "a column by its name in any case";
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value("NAME").toString().trimmed(), "c");
    EXPECT_FALSE(rows.value("nothing").isValid());
    EXPECT_FALSE(rows.next());
    EXPECT_EQ(db.run("UPDATE items SET qty = qty + 1 WHERE qty < ?", {3}).affected(), 2);
}

TEST_P(StoreTest, AStatementThatFailsIsToldWithoutFailingTheTestWhenTried)
{
    const support::SqlRows refused = support::tryRun(*db, "SELECT nothing FROM items");
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().isEmpty());
    EXPECT_EQ(refused.size(), 0);
}

// While another program's rows are kept, and between its statements, it holds no lock, so that a writer that
// waits for nothing commits; a transaction it opens it holds until it ends it. On SQLite, whose locks these are.
TEST_F(SqliteStoreTest, AnotherProgramHoldsOnlyTheTransactionItOpened)
{
    storeItems({{"a", 1}, {"b", 2}});
    const auto other = db.otherWorkstation(0);
    support::SqlRows kept = db.run("SELECT name FROM items ORDER BY name");
    ASSERT_TRUE(kept.next());
    ASSERT_TRUE(support::run(*other, "BEGIN IMMEDIATE"));
    ASSERT_TRUE(support::run(*other, "UPDATE items SET qty = 5 WHERE name = 'a'"));
    EXPECT_FALSE(support::tryRun(*db, "BEGIN IMMEDIATE").ok()) << "held by the other program";
    EXPECT_EQ(db.scalar("SELECT qty FROM items WHERE name = 'a'").toInt(), 1) << "not committed yet";
    ASSERT_TRUE(support::run(*other, "COMMIT")) << "no read of this program's is held";
    EXPECT_EQ(db.scalar("SELECT qty FROM items WHERE name = 'a'").toInt(), 5);
    ASSERT_TRUE(db.run("BEGIN IMMEDIATE")) << "nothing is held once the transaction ended";
    ASSERT_TRUE(db.run("ROLLBACK"));
}

// A tool on the file gives them as the program does; a server gives those of its own locale.
TEST_F(SqliteStoreTest, AnotherProgramsUpperAndLowerKnowEveryAlphabet)
{
    EXPECT_EQ(db.scalar("SELECT upper(?)", {"Иванов ivanov"}).toString(), "ИВАНОВ IVANOV");
    EXPECT_EQ(db.scalar("SELECT lower(?)", {"ПЁТР Petr"}).toString(), "пётр petr");
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

// The same other program on a server: its transaction kept from one statement to the next, values bound.
class PgRawSql : public support::PgServerTest
{
};

TEST_F(PgRawSql, AnotherProgramOnTheServerKeepsItsTransactionBetweenStatements)
{
    const auto mine = support::postgresConnection(conninfo());
    const auto theirs = support::postgresConnection(conninfo());
    ASSERT_TRUE(mine->run("CREATE TABLE items (name text, qty integer)", {}).ok());
    ASSERT_TRUE(mine->run("BEGIN", {}).ok());
    EXPECT_TRUE(mine->inTransaction());
    ASSERT_TRUE(mine->run("INSERT INTO items (name, qty) VALUES (?, ?)", {"Иванов", 3}).ok());
    support::SqlRows inside = mine->run("SELECT name, qty FROM items WHERE qty = ?", {3});
    ASSERT_TRUE(inside.ok()) << inside.error().toStdString();
    ASSERT_EQ(inside.size(), 1);
    ASSERT_TRUE(inside.next());
    EXPECT_EQ(inside.value("name").toString(), "Иванов");
    EXPECT_EQ(inside.value(1).toInt(), 3);
    EXPECT_EQ(theirs->run("SELECT count(*) FROM items", {}).size(), 1);
    support::SqlRows outside = theirs->run("SELECT count(*) FROM items", {});
    ASSERT_TRUE(outside.next());
    EXPECT_EQ(outside.value(0).toInt(), 0) << "not committed yet";
    ASSERT_TRUE(mine->run("COMMIT", {}).ok());
    EXPECT_FALSE(mine->inTransaction());
    support::SqlRows after = theirs->run("SELECT count(*) FROM items", {});
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.value(0).toInt(), 1);
    EXPECT_FALSE(theirs->run("SELECT nothing FROM items", {}).ok());
}

} // namespace
