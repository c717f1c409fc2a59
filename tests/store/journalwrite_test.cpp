// The journal's entries of a commit are written together at its end, inside its transaction: a commit of many rows
// costs the journal a statement or a few, its entries keep the rows' order and moment, and an entry the database
// refuses fails the whole commit.
#include "store/changejournal.h"
#include "storefixture.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"

using store::ChangeJournal;
using store::JournalEntry;

namespace {

const int Rows = 40; // more than one statement's worth

TEST_P(StoreTest, ACommitOfManyRowsHasEachEntryInTheRowsOrderAtOneMoment)
{
    support::run(*db, "DELETE FROM store_journal");
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    for (int i = 0; i < Rows; ++i)
        c.appendRow({QVariant(), QStringLiteral("n%1").arg(i), i});
    int journalStatements = -1;
    if (engine().kind == support::Engine::Kind::Sqlite) {
        journalStatements = 0;
        support::StatementTrace trace(support::sessionSqlite(mine),
            [&](const char *s) { journalStatements += QByteArray(s).contains("store_journal") ? 1 : 0; });
        ASSERT_TRUE(c.commit().ok());
    } else {
        ASSERT_TRUE(c.commit().ok());
    }
    const QVector<JournalEntry> entries = ChangeJournal::entries(mine.engine(), "items");
    ASSERT_EQ(entries.size(), Rows);
    for (int i = 0; i < Rows; ++i) {
        EXPECT_EQ(entries.at(i).row,
            db.scalar("SELECT rowid FROM items WHERE name = ?", {QStringLiteral("n%1").arg(i)}).toLongLong())
            << i;
        EXPECT_EQ(entries.at(i).at, entries.first().at);
    }
    if (engine().kind == support::Engine::Kind::Sqlite) {
        EXPECT_LE(journalStatements, 2) << "the entries go in a statement or two, not one a row";
    }
}

TEST_P(StoreTest, AnEntryTheDatabaseRefusesFailsTheWholeCommit)
{
    storeItems({{"a", 1}});
    support::run(*db, "DELETE FROM store_journal");
    support::run(*db, engineSql().refuseInsertions("store_journal"));
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    c.goTop();
    c.setValue("qty", 5);
    c.appendRow({QVariant(), "b", 2});
    EXPECT_FALSE(c.commit().ok());
    EXPECT_TRUE(c.hasPendingChanges()) << "the edits stay to be saved again";
    EXPECT_EQ(db.scalar("SELECT qty FROM items WHERE name = 'a'").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM items").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM store_journal").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
