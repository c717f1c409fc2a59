// An older file's table brought up to date: the progress is told while a long step runs inside the engine, and
// the settings that sort quickly are the connection's own again afterwards, its temporary tables kept.
#include "store/sqlite/sql.h"
#include "store/sqlite/widening.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

using store::FieldDef;

// A table of an older build: 20 000 rows, without its index.
class WideningTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("widening-test"));
        db.setDatabaseName(dir.filePath(QStringLiteral("older.db")));
        ASSERT_TRUE(db.open());
        store::sql::configure(db);
        store::sql::exec(db, QStringLiteral("CREATE TABLE items (n INTEGER, name TEXT)"));
        // The recursion yields i from 1 to 20000. Since 7919 shares no factor with 20000, n takes
        // each value from 0 to 19999 once, out of order: i = 1, 2, 3 give 7919, 15838, 3757. The
        // index then needs a real sort.
        store::sql::exec(db,
            QStringLiteral("WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < 20000) "
                           "INSERT INTO items SELECT (i * 7919) % 20000, 'n' || i FROM d"));
        items.name = QStringLiteral("items");
        items.fields = {FieldDef::integer(QStringLiteral("n")), FieldDef::text(QStringLiteral("name"), 10)};
        items.indexes = {store::IndexDef {QStringLiteral("items_n"), {QStringLiteral("n")}, false}};
        items.logged = false;
    }
    void TearDown() override
    {
        // The member handle must let go of the connection first; Qt warns that a connection is
        // still in use when it is removed while a QSqlDatabase refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("widening-test"));
    }
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q = store::sql::exec(db, sql);
        // No row gives an invalid QVariant, which toInt() turns into 0.
        return q.next() ? q.value(0) : QVariant();
    }

    QTemporaryDir dir;
    QSqlDatabase db;
    store::TableDef items;
};

TEST_P(WideningTest, TellsThatTheSortGoesOnAndPutsTheConnectionBackAsItWas)
{
    const bool holdsTemporary = GetParam();
    // SQLite drops the connection's temporary tables when temp_store changes, so a connection that
    // holds one is a case of its own.
    if (holdsTemporary)
        store::sql::exec(db, QStringLiteral("CREATE TEMP TABLE curmain (x INTEGER)"));
    // Read before the run, so the later check compares with what the connection really had and not
    // with a fixed value.
    const int tempStore = scalar(QStringLiteral("PRAGMA temp_store")).toInt();
    QStringList heard;
    store::sqlite::widening::Telling telling;
    telling.step = [&heard](const QString &told) { heard << told; };
    // Repeated calls in a row are folded into one entry, since their number depends on how long
    // the engine works: step, call, call, call is heard as the step and one "goes on".
    telling.goesOn = [&heard] {
        if (heard.isEmpty() || heard.constLast() != QLatin1String("goes on"))
            heard << QStringLiteral("goes on");
    };
    // No interval to wait out, so the test does not hang on the sort being slow.
    telling.everyMs = 0;
    store::sqlite::widening::run(db, {items}, telling);

    ASSERT_FALSE(heard.isEmpty());
    // Other steps may be told earlier, so the list is searched. From this step on exactly two
    // entries are allowed, which also makes it the last step told.
    const qsizetype step = heard.indexOf(QStringLiteral("создание индекса items_n таблицы items"));
    ASSERT_GE(step, 0) << heard.join(", ").toStdString();
    EXPECT_EQ(heard.mid(step), QStringList({heard.at(step), QStringLiteral("goes on")}))
        << "told while the index is made";
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'items_n'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA temp_store")).toInt(), tempStore);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA threads")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM temp.sqlite_schema WHERE name = 'curmain'")).toInt(),
        holdsTemporary ? 1 : 0)
        << "the connection's work tables are kept";

    heard.clear();
    // The same connection and definition again: the index now exists, so neither callback may be
    // called.
    store::sqlite::widening::run(db, {items}, telling);
    EXPECT_TRUE(heard.isEmpty()) << "nothing is left to do: " << heard.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Connection, WideningTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
    return std::string(info.param ? "WithWorkTable" : "WithoutWorkTable");
});

} // namespace
