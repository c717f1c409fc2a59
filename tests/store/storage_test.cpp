// The database above its storage: a Database made on a storage already opened asks it for the read-only
// reason, the tables and the sessions' connections; and work tables filled from rows the program holds.
#include "store/sqlite/sqlitestorage.h"
#include "store/valuestable.h"
#include "storefixture.h"

#include <QDate>
#include <QDateTime>

namespace {

using store::FieldDef;

// A storage that forwards to the SQLite file, notes what it is asked and says what its login may not do.
class NotingStorage final : public store::Storage
{
public:
    explicit NotingStorage(const QString &path) : m_file(path, store::DatabaseOptions {}) { }

    QString readOnlyReason() const override { return reason; }
    void defineTable(const store::TableDef &table) override
    {
        defined << table.name;
        if (reason.isEmpty())
            m_file.defineTable(table);
    }
    store::Engine &engine() override { return m_file.engine(); }
    std::unique_ptr<store::Engine> connect(const QString &purpose) override
    {
        purposes << purpose;
        return m_file.connect(purpose);
    }

    QString reason;
    QStringList defined;
    QStringList purposes;

private:
    store::sqlite::SqliteStorage m_file;
};

class DatabaseOnStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto made = std::make_unique<NotingStorage>(dir.filePath("on.db"));
        storage = made.get();
        database = std::make_unique<store::Database>(std::move(made), QStringLiteral("сервер/отделение"));
    }

    static store::TableDef notes()
    {
        store::TableDef def;
        def.name = "notes";
        def.fields = {FieldDef::integer("code"), FieldDef::text("note", 20)};
        return def;
    }

    QTemporaryDir dir;
    NotingStorage *storage = nullptr;
    std::unique_ptr<store::Database> database;
};

TEST_F(DatabaseOnStorageTest, TablesAndSessionsGoThroughTheStorageAndTheLocationNamesIt)
{
    EXPECT_EQ(database->path(), QStringLiteral("сервер/отделение"));
    EXPECT_FALSE(database->isReadOnly());
    database->defineTable(notes());
    // The store's journal of changes is defined on every storage, before the program's tables.
    EXPECT_EQ(storage->defined, (QStringList {"store_journal", "notes"}));
    ASSERT_NE(database->table("NOTES"), nullptr) << "the catalog learns the table";
    EXPECT_EQ(database->table("notes")->fields.size(), 2);
    EXPECT_EQ(&database->engine(), &storage->engine());

    {
        store::DataSession writer(*database, "writer");
        store::Cursor &c = support::openBuffered(writer, "notes");
        c.appendRow({1, "первая"});
        ASSERT_TRUE(c.commit().ok());
    }
    store::DataSession reader(*database, "reader");
    store::Cursor &read = reader.open("notes");
    ASSERT_EQ(read.recordCount(), 1);
    EXPECT_EQ(read.value("note").toString(), QStringLiteral("первая").leftJustified(20));
    ASSERT_EQ(storage->purposes.size(), 2) << "one connection of the storage per session";
    EXPECT_TRUE(storage->purposes.at(0).startsWith("writer"));
    EXPECT_TRUE(storage->purposes.at(1).startsWith("reader"));
}

TEST_F(DatabaseOnStorageTest, TheReadOnlyReasonIsTheStoragesWhateverItSaysNow)
{
    const QString reason = QStringLiteral("Вход без права записи: данные можно смотреть, но не изменять.");
    storage->reason = reason;
    EXPECT_TRUE(database->isReadOnly());
    EXPECT_EQ(database->readOnlyReason(), reason);
    database->defineTable(notes());
    EXPECT_EQ(storage->defined, (QStringList {"store_journal", "notes"})) << "the storage decides what a read-only database makes";
    EXPECT_NE(database->table("notes"), nullptr);
    storage->reason.clear();
    EXPECT_FALSE(database->isReadOnly());
    EXPECT_TRUE(database->readOnlyReason().isEmpty());
}

// Work tables from rows of values, on every engine.
class ValuesTableTest : public StoreTest
{
protected:
    static QList<FieldDef> fields()
    {
        return {FieldDef::integer("n"), FieldDef::text("name", 8), FieldDef::date("day"), FieldDef::dateTime("at"),
            FieldDef::logical("paid"), FieldDef::real("share")};
    }
};

TEST_P(ValuesTableTest, RowsComeBackInTheirOrderWithTheFieldsTypes)
{
    store::DataSession s(*db);
    const QDate day(2027, 1, 2);
    const QDateTime at(day, QTime(9, 30));
    // Not in any order of their values, so that only the order of the rows can give them back like this.
    const QList<QVariantList> rows {{3, "в  ", day, at, true, 0.25}, {1, "а", QVariant(), QVariant(), false, 1.5},
        {2, "б"}, {-7, "", day.addDays(-1), at.addSecs(60), true, -2.0}};
    store::Cursor &c = store::valuesTable(s, "curvalues", fields(), rows);
    EXPECT_EQ(s.currentAlias(), "curvalues");
    EXPECT_FALSE(c.bof());
    EXPECT_EQ(c.recNo(), 1);
    // A text reads filled to its width, as every text of the store does.
    const auto name = [](const QString &text) { return QVariant(text.leftJustified(8)); };
    const QList<QVariantList> read = c.visibleRows();
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read.at(0), (QVariantList {3LL, name("в"), day, at, true, 0.25}));
    EXPECT_EQ(read.at(1).mid(0, 2), (QVariantList {1LL, name("а")}));
    EXPECT_FALSE(read.at(1).at(2).toDate().isValid());
    EXPECT_FALSE(read.at(1).at(3).toDateTime().isValid());
    EXPECT_EQ(read.at(1).mid(4), (QVariantList {false, 1.5}));
    EXPECT_EQ(read.at(2).mid(0, 2), (QVariantList {2LL, name("б")}))
        << "a short row leaves the rest of its fields empty";
    EXPECT_EQ(read.at(3), (QVariantList {-7LL, name(""), day.addDays(-1), at.addSecs(60), true, -2.0}));
    for (int i = 0; i < read.size(); ++i)
        EXPECT_EQ(c.recNoAt(i), i + 1) << "row " << i << " is stored in its place";

    // The work table holds the rows in that order for a query over it too.
    store::Cursor &joined = s.query("curjoined", db.sql().joinedInStorageOrder("curvalues", "name"));
    EXPECT_EQ(joined.value(0).toString(), "в,а,б,");
}

TEST_P(ValuesTableTest, AnOpenTableOfTheAliasIsReplacedAndNoRowsGiveAnEmptyOne)
{
    store::DataSession s(*db);
    store::valuesTable(s, "curvalues", fields(), {{1, "а"}, {2, "б"}});
    store::Cursor &again = store::valuesTable(s, "curvalues", {FieldDef::text("word", 0)}, {{"одно"}});
    ASSERT_EQ(again.fieldCount(), 1);
    ASSERT_EQ(again.recordCount(), 1);
    EXPECT_EQ(again.value("word").toString(), "одно");
    EXPECT_EQ(s.aliases(), QStringList {"curvalues"});

    store::Cursor &empty = store::valuesTable(s, "curempty", fields(), {});
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_TRUE(empty.eof());
}

TEST_P(ValuesTableTest, AStoredTablesNameIsRefusedAndItsRowsStayAsTheyWere)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    EXPECT_THROW(store::valuesTable(s, "items", {FieldDef::text("name", 10)}, {{"b"}}), store::Error);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 1);
    EXPECT_FALSE(s.isOpen("items"));
}

INSTANTIATE_TEST_SUITE_P(Store, ValuesTableTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
