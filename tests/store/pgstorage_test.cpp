// The store's database on a server: tables made and widened in the server's terms, a unique index that stored
// rows repeat, a login that may not write, and a login that needs a password.
#include "pgfixture.h"

namespace {

// These tests run PgStorage against a real server and check, through the fixture's separate
// connection, what it left in the catalog and the tables. SetUp has already opened a storage and
// defined items, so each test starts from a database with the store's tables in place. The first
// two define changed tables again, using a second storage as the program's next start; the last
// two open as other roles and follow the rights or the refusal into the sessions.
class PgStorageTest : public PgStoreTest
{
};

TEST_F(PgStorageTest, AnOlderTableGainsTheNewFieldsAndKeepsItsRowsAndIdentities)
{
    // Both rows are written from outside the store, so they count as two entries in the change log
    // checked at the end.
    command("INSERT INTO items (code, name) VALUES (1, 'a'), (2, 'b')");
    const QVariant identities = scalar("SELECT string_agg(rowid::text, ',' ORDER BY rowid) FROM items");
    store::TableDef wider = items;
    store::FieldDef note = store::FieldDef::text("note", 20);
    note.notNull = true; // cannot hold for the stored rows: added without it
    wider.fields << note;
    wider.indexes << store::IndexDef {"items_note", {"note"}};
    auto again = openStorage();
    ASSERT_TRUE(again);
    again->defineTable(wider);
    EXPECT_EQ(scalar("SELECT string_agg(rowid::text, ',' ORDER BY rowid) FROM items"), identities);
    EXPECT_EQ(scalar("SELECT count(*) FROM items WHERE note IS NULL").toLongLong(), 2);
    // to_regclass gives NULL for a name that does not exist instead of raising an error, so
    // isNull() tests for absence.
    EXPECT_FALSE(scalar("SELECT to_regclass('items_note')::text").isNull());
    // Defined once more, nothing is made twice; writes are still logged once each.
    again->defineTable(wider);
    // Internal triggers, which the server makes for constraints, are left out of the count.
    EXPECT_EQ(
        scalar("SELECT count(*) FROM pg_trigger WHERE tgrelid = 'items'::regclass AND NOT tgisinternal").toLongLong(),
        1);
    command("UPDATE items SET note = 'n' WHERE code = 1");
    // Two inserted rows and one updated row make 3; widening the table added no entry, and a
    // second logging trigger would have counted the update twice.
    EXPECT_EQ(scalar("SELECT count(*) FROM store_changes WHERE tablename = 'items'").toLongLong(), 3);
}

TEST_F(PgStorageTest, AUniqueIndexTheStoredRowsRepeatStandsAsAPlainOneUntilTheRepeatsAreGone)
{
    store::TableDef t;
    t.name = "regs";
    t.fields = {store::FieldDef::integer("code"), store::FieldDef::text("name", 10)};
    storage->defineTable(t);
    command("INSERT INTO regs (code, name) VALUES (1, 'a'), (1, 'b')");
    // Both stored rows have code 1, so the server cannot build this unique index, and defineTable
    // has to keep a plain one under another name.
    t.indexes = {store::IndexDef {"regs_code", {"code"}, true}};
    storage->defineTable(t);
    EXPECT_TRUE(scalar("SELECT to_regclass('regs_code')::text").isNull());
    EXPECT_FALSE(scalar("SELECT to_regclass('regs_code_repeated')::text").isNull());
    // The repeats go: the next start makes the unique index and drops its stand-in.
    command("UPDATE regs SET code = 2 WHERE name = 'b'");
    auto next = openStorage();
    ASSERT_TRUE(next);
    next->defineTable(t);
    // The regclass cast raises an error if the index is missing, so this checks that it exists as
    // well as that it is unique.
    EXPECT_EQ(scalar("SELECT indisunique FROM pg_index WHERE indexrelid = 'regs_code'::regclass").toLongLong(), 1);
    EXPECT_TRUE(scalar("SELECT to_regclass('regs_code_repeated')::text").isNull());
    auto table = next->engine().table(t, store::TableScope::Stored);
    store::RowId id = 0;
    // The codes are now 1 and 2, so another 2 must be refused by the new index.
    EXPECT_EQ(table->insert({2, QStringLiteral("c")}, &id).number, store::UniqueIndexViolated);
}

TEST_F(PgStorageTest, ALoginWithoutTheRightToWriteOpensReadOnlyAndWritesNothing)
{
    // Roles belong to the whole server and outlive a test's database, so one left by an earlier
    // run is accepted.
    command("DO $$ BEGIN CREATE ROLE store_reader LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
    // The grant covers only tables that exist now, which is why it follows SetUp's defineTable.
    command("GRANT SELECT ON ALL TABLES IN SCHEMA public TO store_reader");
    auto reader = openStorage(QStringLiteral("store_reader"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->readOnlyReason(),
        QStringLiteral("У пользователя store_reader нет права записи в базу данных %1 на сервере: данные можно "
                       "смотреть, но изменения не будут сохранены.")
            .arg(databaseName()));
    store::TableDef t;
    t.name = "unseen";
    t.fields = {store::FieldDef::integer("n")};
    reader->defineTable(t);
    EXPECT_TRUE(scalar("SELECT to_regclass('unseen')::text").isNull());
    // Its sessions read, and refuse to write even where the server would let them.
    auto session = reader->connect("reading");
    auto run = session->run("SELECT count(*) FROM items", {});
    ASSERT_TRUE(run->next());
    EXPECT_EQ(run->value(0), QVariant(qlonglong(0)));
    // With this right granted, the server's table permissions no longer explain a refused insert.
    command("GRANT INSERT ON items TO store_reader");
    auto table = session->table(items, store::TableScope::Stored);
    store::RowId id = 0;
    // The row needs a value for each of the seven fields: 1, 'a' and five nulls.
    QVariantList row {1, QStringLiteral("a")};
    for (int i = 2; i < items.fields.size(); ++i)
        row << QVariant();
    EXPECT_FALSE(table->insert(row, &id).ok());
    EXPECT_EQ(scalar("SELECT count(*) FROM items").toLongLong(), 0);
}

TEST_F(PgStorageTest, ALoginThatNeedsAPasswordSaysSoAndOpensWithIt)
{
    const QString role = support::PgServer::passwordUser();
    command(QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN PASSWORD 'secret-1'; EXCEPTION WHEN duplicate_object "
                           "THEN NULL; END $$")
                .arg(role));
    // Without write rights the storage would open read-only, and the empty reason expected below
    // would not hold.
    command(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    // The login is built by hand because openStorage() expects success and sets an application
    // name, which must stay empty here.
    store::pg::ServerLogin login;
    login.conninfo = conninfo();
    login.user = role;
    store::pg::OpenFailure why;
    EXPECT_FALSE(store::pg::PgStorage::open(login, {}, &why));
    EXPECT_TRUE(why.needsPassword);
    EXPECT_EQ(why.result.number, store::ServerLoginRefused);
    login.password = QStringLiteral("wrong");
    // Cleared so that needsPassword from the first attempt cannot carry over into the second.
    why = {};
    EXPECT_FALSE(store::pg::PgStorage::open(login, {}, &why));
    // Both refusals have the same number; only this flag tells a missing password from a wrong
    // one.
    EXPECT_FALSE(why.needsPassword);
    EXPECT_EQ(why.result.number, store::ServerLoginRefused);
    login.password = QStringLiteral("secret-1");
    auto opened = store::pg::PgStorage::open(login, {}, &why);
    ASSERT_TRUE(opened) << why.result.message.toStdString();
    EXPECT_TRUE(opened->readOnlyReason().isEmpty());
    // The sessions' connections log in alike, and name the workstation.
    auto session = opened->connect("second");
    auto run = session->run("SELECT current_user, current_setting('application_name')", {});
    ASSERT_TRUE(run->next());
    EXPECT_EQ(run->value(0).toString(), role);
    // No application name was given in the login, so the session falls back to workstationName().
    EXPECT_EQ(run->value(1).toString(), store::pg::workstationName());
}

} // namespace
