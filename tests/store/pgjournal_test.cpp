// The journal on the server names the login role and the workstation that the connection gives.
#include "pgfixture.h"
#include "store/changejournal.h"
#include "store/datasession.h"
#include "support/bufferedrows.h"

namespace {

class PgJournal : public PgStoreTest
{
};

TEST_F(PgJournal, NamesTheLoginRoleAndTheWorkstationOfTheConnection)
{
    store::Database db(openStorage(), QStringLiteral("server"));
    db.defineTable(items);
    store::DataSession session(db);
    store::Cursor &c = support::openBuffered(session, "items");
    c.append();
    c.setValue("name", "a");
    c.setValue("qty", 3);
    ASSERT_TRUE(c.commit().ok());
    const QVector<store::JournalEntry> entries = store::ChangeJournal::entries(session.engine(), "items");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().writer.login, scalar("SELECT current_user").toString());
    EXPECT_EQ(entries.first().writer.workstation, "nurse@ws1");
    EXPECT_EQ(entries.first().row, scalar("SELECT rowid FROM items WHERE name = 'a'").toLongLong());
    // A row another program writes leaves no entry; the journal is the store's own, outside the change log.
    sql("UPDATE items SET qty = 4");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM store_journal").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM store_changes WHERE tablename = 'store_journal'").toInt(), 0);
}

} // namespace
