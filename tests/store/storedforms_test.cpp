// Values another tool stored in forms their fields' types do not allow: read as empty and noted with their stored
// text, kept stored as they are through a commit of other fields, and compared by that text. SQLite's fields
// take a value of any form; on the server, the forms its typed columns hold (texts in the days and date-times,
// any whole number in the logicals).
#include "store/cursor.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/bufferedrows.h"
#include "support/rawsql.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

void define(store::Database &database)
{
    using store::FieldDef;
    store::TableDef stock;
    stock.name = "stock";
    stock.fields = {FieldDef::text("note", 10), FieldDef::integer("qty"), FieldDef::real("price"),
        FieldDef::logical("paid"), FieldDef::date("day"), FieldDef::dateTime("at")};
    database.defineTable(stock);
}

struct StoredForm
{
    const char *name;
    const char *field;
    const char *literal; // SQL, as the other tool wrote it
    const char *read; // the value the cursor reads, as text; "NULL" for none
    const char *noted; // the stored text the cursor notes; empty when the value reads as stored
    bool onServer = false; // the server's column of the field's type holds the form too
};

class StoredForms : public support::EngineTest<support::OnEngine<StoredForm>>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The field's stored form as the engine's own SQL shows it: its type and its literal.
    QString stored(const QString &field) const
    {
        const QString form = engine().kind == support::Engine::Kind::Sqlite
            ? QStringLiteral("typeof(%1) || ' ' || quote(%1)")
            : QStringLiteral("pg_typeof(%1)::text || ' ' || quote_nullable(%1)");
        return db.scalar(QStringLiteral("SELECT %1 FROM stock").arg(form.arg(field))).toString();
    }

    static QString readText(const QVariant &v) { return v.isNull() || !v.isValid() ? "NULL" : v.toString(); }

    QTemporaryDir dir;
    support::TestDatabase db {engine(), dir.filePath("data/test.db"), define};
};

TEST_P(StoredForms, ReadAsTheTypeAllowsNotedAndKeptThroughACommitOfAnotherField)
{
    const StoredForm &c = testCase();
    db.run(QStringLiteral("INSERT INTO stock (note, qty, price, paid, day, at) VALUES ('a', 1, 1.5, 0, '2012-03-05', "
                          "'2012-03-05 09:30:00')"));
    db.run(QStringLiteral("UPDATE stock SET %1 = %2").arg(c.field, c.literal));
    const QString before = stored(c.field);

    store::DataSession s(*db);
    store::Cursor &cur = support::openBuffered(s, "stock");
    cur.goTop();
    const int field = cur.fieldIndex(c.field);
    EXPECT_EQ(readText(cur.value(field)), c.read);
    EXPECT_EQ(cur.unreadableStored(field), c.noted);
    EXPECT_EQ(cur.storedValue(c.field), cur.value(field)) << "read alike wherever it is read";

    cur.setValue("note", "b");
    const store::Result r = cur.commit();
    ASSERT_TRUE(r.ok()) << r.message.toStdString() << ": the value compared is decoded as the value read";
    EXPECT_EQ(stored(c.field), before);
    EXPECT_EQ(db.scalar("SELECT note FROM stock").toString(), "b");
    cur.refresh();
    EXPECT_EQ(cur.unreadableStored(field), c.noted) << "still noted while it is stored";
}

const std::vector<StoredForm> forms = {
    StoredForm {"IntegerWithAUnit", "qty", "'7 шт'", "NULL", "7 шт"},
    StoredForm {"IntegerInWords", "qty", "'пять'", "NULL", "пять"},
    StoredForm {"IntegerWithAFraction", "qty", "2.5", "NULL", "2.5"},
    StoredForm {"IntegerWithABlankBefore", "qty", "' 7'", "7", "", true}, // the engine stores the number 7
    StoredForm {"IntegerAsEmptyText", "qty", "''", "NULL", ""},
    StoredForm {"IntegerAsBlob", "qty", "CAST('12' AS BLOB)", "12", ""},
    StoredForm {"IntegerNull", "qty", "NULL", "NULL", "", true},
    StoredForm {"NumberWithAComma", "price", "'2,5'", "NULL", "2,5"},
    StoredForm {"NumberInWords", "price", "'дорого'", "NULL", "дорого"},
    StoredForm {"NumberWhole", "price", "3", "3", "", true},
    StoredForm {"LogicalTwo", "paid", "2", "NULL", "2", true},
    StoredForm {"LogicalInWords", "paid", "'да'", "NULL", "да"},
    StoredForm {"LogicalOne", "paid", "1", "true", "", true},
    StoredForm {"DateMalformed", "day", "'20x2-03-05'", "", "20x2-03-05", true},
    StoredForm {"DateBlanks", "day", "'  '", "", "", true},
    StoredForm {"DateTimeMalformed", "at", "'2012-03-05 2x:30:00'", "", "2012-03-05 2x:30:00", true},
};

INSTANTIATE_TEST_SUITE_P(Types, StoredForms,
    ::testing::ValuesIn(support::onEngines<StoredForm>(forms,
        [](const support::Engine &engine, const StoredForm &c) {
            return engine.kind == support::Engine::Kind::Sqlite || c.onServer;
        })),
    support::namedOnEngine<StoredForm>());

// The conflict check compares such a value by its stored text: another tool's '8 шт' over the '7 шт' read
// here is a change of the row, though both read as empty; the same text is none.
TEST(StoredFormConflict, ADifferentStoredTextOfAnEmptyReadingValueIsAConflict)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    support::TestDatabase db {support::sqlite(), dir.filePath("data/test.db"), define};
    struct Case
    {
        const char *otherWrites;
        int expected;
    };
    for (const Case &k :
        {Case {"'8 шт'", store::ChangedByOther}, Case {"'7 шт'", store::NoError}, Case {"7", store::ChangedByOther}}) {
        SCOPED_TRACE(k.otherWrites);
        db.run("DELETE FROM stock");
        db.run("INSERT INTO stock (note, qty) VALUES ('a', '7 шт')");
        store::DataSession s(*db);
        store::Cursor &cur = support::openBuffered(s, "stock");
        cur.goTop();
        cur.setValue("note", "b");
        const auto other = db.otherWorkstation();
        ASSERT_TRUE(support::run(*other, QStringLiteral("UPDATE stock SET qty = %1").arg(k.otherWrites)).ok());
        EXPECT_EQ(cur.commit().number, k.expected);
    }
}

} // namespace
