// The PostgreSQL engine's tables against the SQLite engine's: identities, the stored forms of every field type,
// the decoder, ranges of an index, savepoints, work tables and the errors of a write.
#include "pgfixture.h"
#include "store/database.h"
#include "store/postgres/pgtext.h"
#include "support/rawsql.h"

#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

using store::FieldType;
using store::RowId;

// The tests share one table, `items`, of seven fields: code, name, qty, price, day, at and a
// logical one. The field numbers used below are positions in that list, counted from 0.
class PgTables : public PgStoreTest
{
protected:
    // Each call makes a new store object over the same stored table, and the caller owns it.
    std::unique_ptr<store::TableStore> table() { return storage->engine().table(items, store::TableScope::Stored); }

    // Every row's identity and values, as a read gives them.
    static QList<std::pair<RowId, QVariantList>> readAll(store::TableStore &t, const store::StoredBounds *bounds = {})
    {
        // Without bounds the whole table is read. The null pointer passed to value() declines the
        // text of unreadable fields, which OddForms asks for.
        QList<std::pair<RowId, QVariantList>> out;
        auto rows = t.read(bounds);
        while (rows->next()) {
            QVariantList values;
            for (int i = 0; i < 7; ++i)
                values << rows->value(i, nullptr);
            out.append({rows->identity(), values});
        }
        return out;
    }
};

TEST_F(PgTables, IdentitiesAreHandedOutAtInsertAndGrowWithoutReuse)
{
    auto t = table();
    const RowId a = insert(*t, {1, "a"});
    const RowId b = insert(*t, {2, "b"});
    ASSERT_GT(a, 0);
    EXPECT_GT(b, a);
    // The row removed is the one with the highest identity. This is the case that matters: a
    // scheme of "highest present plus one" would hand the number of `b` to the next row.
    ASSERT_TRUE(t->remove(b).ok());
    // The identity of a removed row is never given to another one.
    const RowId c = insert(*t, {3, "c"});
    EXPECT_GT(c, b);
    const auto rows = readAll(*t);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).first, a);
    EXPECT_EQ(rows.at(1).first, c);
    // A read pads a text to its field's width, here ten characters, so "c" comes back with nine
    // blanks.
    EXPECT_EQ(rows.at(1).second.at(1).toString(), QStringLiteral("c         "));
    // The row's identity is the table's own column, after every field.
    EXPECT_EQ(scalar("SELECT attname FROM pg_attribute WHERE attrelid = 'items'::regclass AND attnum = 8"),
        QVariant(QStringLiteral("rowid")));
    EXPECT_EQ(scalar("SELECT rowid FROM items WHERE code = 3").toLongLong(), c);
}

TEST_F(PgTables, FetchUpdateAndRemoveNameTheRowByItsIdentity)
{
    auto t = table();
    const RowId a = insert(*t, {1, "a", 5});
    const RowId b = insert(*t, {2, "b", 6});
    // Only the written fields change: qty is left as another program set it.
    command("UPDATE items SET qty = 9 WHERE code = 2");
    // The mask has one character per field, and the list holds values only for the marked ones.
    // "0100000" marks position 1, so the single value goes to name, and the 9 that was put into
    // qty behind the store's back stays.
    ASSERT_TRUE(t->update(b, QByteArray("0100000"), {QStringLiteral("bb")}).ok());
    QVector<QVariant> values;
    ASSERT_TRUE(t->fetch(b, values, nullptr));
    EXPECT_EQ(values.at(1).toString(), QStringLiteral("bb        "));
    EXPECT_EQ(values.at(2), QVariant(qlonglong(9)));
    ASSERT_TRUE(t->remove(a).ok());
    // `values` still holds row b from the fetch before. Fetching a row that is gone must return
    // false and also empty the vector, so old values can't be taken for the missing row's.
    EXPECT_FALSE(t->fetch(a, values, nullptr));
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(scalar("SELECT count(*) FROM items").toLongLong(), 1);
}

TEST_F(PgTables, ARangeOfAnIndexReadsOnlyItsRowsInIdentityOrder)
{
    auto t = table();
    const RowId r1 = insert(*t, {1, "a", 5, 0.0, QDate(2027, 1, 3)});
    insert(*t, {2, "b", 6, 0.0, QDate(2027, 1, 3)});
    const RowId r3 = insert(*t, {3, "c", 5, 0.0, QDate(2027, 1, 1)});
    insert(*t, {4, "d", 5, 0.0, QDate(2027, 1, 5)});
    const RowId r5 = insert(*t, {5, "e", 5, 0.0, QDate(2027, 1, 4)});
    store::StoredBounds bounds;
    // The range fixes qty (field 2) at 5 and limits day (field 4). The limits are given as ISO
    // text, the form in which days are stored.
    bounds.fields = {2};
    bounds.equal = {qlonglong(5)};
    bounds.bounded = 4;
    bounds.from = QStringLiteral("2027-01-01");
    bounds.to = QStringLiteral("2027-01-05");
    QList<RowId> ids;
    for (const auto &[id, values] : readAll(*t, &bounds))
        ids << id;
    // The lower limit is included and the upper one is not: 01-01 is in, 01-05 is out, and the
    // second row drops out for its qty of 6. The rows come by identity, not by day, or the third
    // row with the earliest day would be first.
    EXPECT_EQ(ids, (QList<RowId> {r1, r3, r5}));
    // An open bound reads to the end of the index.
    bounds.to = QVariant();
    // With no upper limit the row of 01-05 joins the three others. The row with qty 6 still stays
    // out, because the equality holds for the open range too.
    EXPECT_EQ(readAll(*t, &bounds).size(), 4);
}

// One value of one field, stored by each engine: the stored form and what a read gives back are the same.
struct FormCase
{
    const char *name;
    int field;
    QVariant value;
};

// Prints the case's name in the test output in place of the struct's raw bytes.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoredForms : public PgTables, public ::testing::WithParamInterface<FormCase>
{
};

TEST_P(StoredForms, AreWhatTheSqliteEngineStoresAndReads)
{
    const FormCase &c = GetParam();
    // The row starts with each field's blank value, so only the field under test varies. The name
    // is set before the case's value because the text cases replace it.
    QVariantList row;
    for (const store::FieldDef &f : items.fields)
        row << store::blankValue(f);
    row[1] = QStringLiteral("x");
    row[c.field] = c.value;
    const QString column = items.fields.at(c.field).name;

    // The directory is declared before the database, so it is destroyed after it: the file is
    // closed before its folder is deleted.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    store::Database file(dir.filePath("forms.db"));
    file.defineTable(items);
    auto onFile = file.engine().table(items, store::TableScope::Stored);
    insert(*onFile, row);
    // This looks at the stored form directly, past the engine's decoder. Two engines could read a
    // value alike and still store it differently, and other programs use the stored form.
    support::SqlRows q = support::tryRun(
        file, QStringLiteral("SELECT %1 IS NULL, CAST(%1 AS TEXT), typeof(%1) FROM items").arg(column));
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q.next());
    const bool fileNull = q.value(0).toBool();
    const QString fileText = q.value(1).toString();

    auto onServer = table();
    insert(*onServer, row);
    const store::pg::Rows stored = sql(QStringLiteral("SELECT %1 IS NULL, %1::text FROM items").arg(column));
    ASSERT_EQ(stored.count(), 1);
    // NULL is compared separately because a NULL and an empty text both turn into an empty string
    // in toString().
    EXPECT_EQ(stored.value(0, 0).toLongLong() != 0, fileNull);
    EXPECT_EQ(stored.value(0, 1).toString(), fileText);

    const auto fileRows = readAll(*onFile);
    const auto serverRows = readAll(*onServer);
    ASSERT_EQ(fileRows.size(), 1);
    ASSERT_EQ(serverRows.size(), 1);
    // All the fields are compared, blank ones included. The type is checked beside the value
    // because QVariant treats an integer 7 and a double 7.0 as equal, and the null flag because
    // equality alone needn't show it.
    for (int i = 0; i < items.fields.size(); ++i) {
        const QVariant &fromFile = fileRows.at(0).second.at(i);
        const QVariant &fromServer = serverRows.at(0).second.at(i);
        EXPECT_EQ(fromServer.metaType(), fromFile.metaType()) << items.fields.at(i).name.toStdString();
        EXPECT_EQ(fromServer, fromFile) << items.fields.at(i).name.toStdString();
        EXPECT_EQ(fromServer.isNull(), fromFile.isNull()) << items.fields.at(i).name.toStdString();
    }
    // fetch() and read() are two ways to the same row, so they must decode it alike.
    QVector<QVariant> fetched;
    ASSERT_TRUE(onServer->fetch(serverRows.at(0).first, fetched, nullptr));
    EXPECT_EQ(QVariantList(fetched.cbegin(), fetched.cend()), serverRows.at(0).second);
}

// The values sit at the edges of the forms. 9007199254740993 is 2^53 + 1, which a double can't
// hold, so a detour through floating point would give a number one less. Zero, false and blanks
// stand beside empty values to show that they aren't confused, and the quoted text carries an
// apostrophe and a '?' through the binding.
INSTANTIATE_TEST_SUITE_P(PgEngine, StoredForms,
    ::testing::Values(FormCase {"integer", 2, qlonglong(7)}, FormCase {"integer_zero", 2, qlonglong(0)},
        FormCase {"integer_empty", 2, QVariant()}, FormCase {"integer_large", 2, qlonglong(9007199254740993LL)},
        FormCase {"integer_negative", 0, qlonglong(-42)}, FormCase {"text_cyrillic", 1, QStringLiteral("Ёлкина")},
        FormCase {"text_quoted", 1, QStringLiteral("O'Нил ?")}, FormCase {"text_blank", 1, QStringLiteral("   ")},
        FormCase {"text_inner_blanks", 1, QStringLiteral(" а  б")}, FormCase {"real", 3, 12.25},
        FormCase {"real_negative", 3, -3.5}, FormCase {"real_empty", 3, QVariant()},
        FormCase {"date", 4, QDate(2027, 1, 2)}, FormCase {"date_empty", 4, QDate()},
        FormCase {"date_time", 5, QDateTime(QDate(2027, 1, 2), QTime(9, 5))},
        FormCase {"date_time_seconds", 5, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))},
        FormCase {"date_time_empty", 5, QDateTime()}, FormCase {"logical_true", 6, true},
        FormCase {"logical_false", 6, false}),
    [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

// A form another program stored that reads as no value of the field's type reads as empty and gives its
// stored text, on the server as on the file.
struct OddCase
{
    const char *name;
    int field;
    const char *stored; // an SQL literal both engines store as it stands
    const char *unreadable; // empty: nothing to report
};

// Prints the case's name in the test output in place of the struct's raw bytes.
void PrintTo(const OddCase &c, std::ostream *os)
{
    *os << c.name;
}

class OddForms : public PgTables, public ::testing::WithParamInterface<OddCase>
{
};

TEST_P(OddForms, ReadAsEmptyWithTheirStoredTextLikeOnTheFile)
{
    const OddCase &c = GetParam();
    const QString column = items.fields.at(c.field).name;
    // The literal is written into the SQL itself and run on both sides, so neither engine's
    // encoding of values gets a chance to refuse or tidy the odd form.
    const QString statement
        = QStringLiteral("INSERT INTO items (code, name, %1) VALUES (1, 'x', %2)").arg(column, QLatin1String(c.stored));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    store::Database file(dir.filePath("odd.db"));
    file.defineTable(items);
    ASSERT_TRUE(support::run(file, statement));
    command(statement);

    auto onFile = file.engine().table(items, store::TableScope::Stored);
    auto onServer = table();
    // Both engines go through the same checks in one loop, and the trace says which of them a
    // failure belongs to.
    for (store::TableStore *t : {onFile.get(), onServer.get()}) {
        SCOPED_TRACE(t == onFile.get() ? "file" : "server");
        auto rows = t->read(nullptr);
        ASSERT_TRUE(rows->next());
        QString odd;
        const QVariant v = rows->value(c.field, &odd);
        // Empty can take two shapes: a null variant, or a date or date-time that is present but
        // invalid. A plain isNull() wouldn't catch the second one.
        EXPECT_TRUE(v.isNull() || (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
            || (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()))
            << v.toString().toStdString();
        EXPECT_EQ(odd, QString::fromUtf8(c.unreadable));
        QVector<QVariant> values;
        QHash<int, QString> unreadable;
        // fetch() reports unreadable texts in a hash keyed by field number. A missing entry gives
        // an empty string from value(), which is what the cases with nothing to report expect.
        ASSERT_TRUE(t->fetch(rows->identity(), values, &unreadable));
        EXPECT_EQ(unreadable.value(c.field), QString::fromUtf8(c.unreadable));
    }
}

// Empty and blank days count as simply empty and report nothing. The rest give back their text: a
// letter among the digits, hour 25, a day without its time in a date-time field, and logical
// values other than 0 and 1.
INSTANTIATE_TEST_SUITE_P(PgEngine, OddForms,
    ::testing::Values(OddCase {"day_with_a_letter", 4, "'20x2-03-05'", "20x2-03-05"},
        OddCase {"day_blanks", 4, "'   '", ""}, OddCase {"day_empty_text", 4, "''", ""},
        OddCase {"date_time_past_midnight", 5, "'2027-01-02 25:00:00'", "2027-01-02 25:00:00"},
        OddCase {"date_time_a_day_only", 5, "'2027-01-02'", "2027-01-02"}, OddCase {"logical_two", 6, "2", "2"},
        OddCase {"logical_negative", 6, "-1", "-1"}),
    [](const ::testing::TestParamInfo<OddCase> &info) { return std::string(info.param.name); });

TEST_F(PgTables, TextsSortInTheBinaryOrderOfTheFileWhateverTheServersLocale)
{
    auto t = table();
    const QStringList names {QStringLiteral("Яковлев"), QStringLiteral("ежов"), QStringLiteral("Ёлкин"),
        QStringLiteral("Елисеев"), QStringLiteral("Абрамов"), QStringLiteral("ёж"), QStringLiteral("Zeta")};
    // The names go in unsorted, so the expected order can come only from the ORDER BY.
    for (int i = 0; i < names.size(); ++i)
        insert(*t, {i + 1, names.at(i)});
    QStringList ordered;
    // No collation is named in the query, so the column's own must do the work. The names are also
    // read past the table reader and come without padding: blanks are added on reading, not
    // stored.
    const store::pg::Rows rows = sql("SELECT name FROM items ORDER BY name");
    for (int i = 0; i < rows.count(); ++i)
        ordered << rows.value(i, 0).toString();
    // Code points, as SQLite compares the file's texts: Latin first, Ё before А, ё after я.
    EXPECT_EQ(ordered,
        (QStringList {QStringLiteral("Zeta"), QStringLiteral("Ёлкин"), QStringLiteral("Абрамов"),
            QStringLiteral("Елисеев"), QStringLiteral("Яковлев"), QStringLiteral("ежов"), QStringLiteral("ёж")}));
    // Every text column holds the binary collation itself, not the database's default.
    EXPECT_EQ(scalar("SELECT string_agg(column_name || ':' || COALESCE(collation_name, '-'), ',' ORDER BY "
                     "ordinal_position) FROM information_schema.columns WHERE table_name = 'items' AND data_type = "
                     "'text'"),
        QVariant(QStringLiteral("name:C,day:C,at:C")));
}

TEST_F(PgTables, ASavepointKeepsWhatCameBeforeItInsideAWrite)
{
    store::Engine &e = storage->engine();
    auto t = table();
    // The savepoint needs the transaction that beginWrite() opens, and nothing is stored until the
    // commit at the end.
    ASSERT_TRUE(e.beginWrite().ok());
    insert(*t, {1, "a"});
    ASSERT_TRUE(e.savepoint("level1").ok());
    insert(*t, {2, "b"});
    // A failed write spoils only what came after the savepoint.
    QVariantList dup {qlonglong(3), QStringLiteral("a")};
    // insert() gets a value for each of the seven fields, so the rest are filled with empty ones.
    // The code 3 is new, but the name "a" is taken by the first row, and that breaks the unique
    // index.
    for (int i = 2; i < 7; ++i)
        dup << QVariant();
    RowId id = 0;
    EXPECT_EQ(t->insert(dup, &id).number, store::UniqueIndexViolated);
    // The server accepts nothing more in the transaction after the failed insert until this
    // rollback, which also takes back "b". Then "d" can be written, and the commit leaves a and d.
    ASSERT_TRUE(e.rollbackTo("level1").ok());
    insert(*t, {4, "d"});
    ASSERT_TRUE(e.release("level1").ok());
    ASSERT_TRUE(e.commit().ok());
    EXPECT_EQ(scalar("SELECT string_agg(name, ',' ORDER BY rowid) FROM items"), QVariant(QStringLiteral("a,d")));
}

TEST_F(PgTables, ASavepointOnAWorkTableStandsWithoutATransactionAndItsReleaseStoresIt)
{
    // The cast is there for connection(), through which the test watches the transaction. It is
    // unchecked, and holds because this fixture's storage runs on the PostgreSQL engine.
    store::pg::PgEngine &e = static_cast<store::pg::PgEngine &>(storage->engine());
    const QList<store::FieldDef> fields {store::FieldDef::text("label", 5), store::FieldDef::integer("n")};
    e.createWork("curwork", fields);
    // The definition repeats the name and the fields given to createWork(): table() works from
    // what it is told here, so the two must agree.
    store::TableDef def;
    def.name = "curwork";
    def.fields = fields;
    auto work = e.table(def, store::TableScope::Work);
    RowId id = 0;
    // PostgreSQL refuses a savepoint outside a transaction, so the engine has to begin one itself;
    // inTransaction() shows that it did.
    ASSERT_TRUE(e.savepoint("fill").ok());
    EXPECT_TRUE(e.connection().inTransaction());
    ASSERT_TRUE(work->insert({QStringLiteral("a"), 1}, &id).ok());
    // Rolling back takes out "a" but leaves the savepoint and its transaction open, so "b" is
    // written inside them and kept by the release.
    ASSERT_TRUE(e.rollbackTo("fill").ok());
    ASSERT_TRUE(work->insert({QStringLiteral("b"), 2}, &id).ok());
    ASSERT_TRUE(e.release("fill").ok());
    // The release ended the transaction the savepoint began: nothing is left open, the row is kept.
    EXPECT_FALSE(e.connection().inTransaction());
    auto rows = work->read(nullptr);
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(0, nullptr).toString(), QStringLiteral("b    "));
    EXPECT_EQ(rows->value(1, nullptr), QVariant(qlonglong(2)));
    EXPECT_FALSE(rows->next());
    // Another connection does not see the session's work table.
    EXPECT_TRUE(scalar("SELECT to_regclass('curwork')::text").isNull());
}

TEST_F(PgTables, AQueryIntoAWorkTableKeepsItsOrderAndTypesItsColumnsAsTheFileDoes)
{
    auto t = table();
    insert(*t, {1, "b", 5, 1.5, QDate(2027, 1, 2)});
    insert(*t, {2, "a", 7, 2.0, QDate(2027, 1, 3)});
    insert(*t, {3, "c", 5, 0.25, QDate(2027, 1, 2)});
    store::Engine &e = storage->engine();
    // All three rows pass qty > 4, and no two share a group, so each total equals its row's qty.
    // The server keeps day as text, so the result alone can't tell that it is a date; the field
    // definition passed last supplies that type.
    const store::TableDef def = e.queryIntoWork("curmain",
        "SELECT name, qty, sum(qty) AS total, count(*) AS n, price * 2 AS twice, day FROM items WHERE qty > ? "
        "GROUP BY name, qty, price, day ORDER BY name DESC",
        {4}, {store::FieldDef::date("day")});
    QStringList shape;
    for (const store::FieldDef &f : def.fields)
        shape << f.name + ":" + QString::number(int(f.type));
    // The numbers are FieldType values: the sum and the count get the same type as qty, while the
    // doubled price gets another. A sum or count that came back as a wider server type must not
    // turn into a different field type.
    EXPECT_EQ(shape,
        (QStringList {
            "name:2", "qty:0", "total:0", "n:0", "twice:1", QStringLiteral("day:%1").arg(int(FieldType::Date))}));
    // The read has no ordering of its own to ask for, so the query's order, name descending, must
    // survive in the order in which the rows were stored.
    auto work = e.table(def, store::TableScope::Work);
    auto rows = work->read(nullptr);
    QStringList read;
    while (rows->next())
        read << rows->value(0, nullptr).toString() + "/" + rows->value(2, nullptr).toString() + "/"
                + rows->value(5, nullptr).toDate().toString(Qt::ISODate);
    EXPECT_EQ(read, (QStringList {"c/5/2027-01-02", "b/5/2027-01-02", "a/7/2027-01-03"}));

    // Every field of a stored table, and not its identity: the work table's rows are numbered anew.
    const store::TableDef all = e.queryIntoWork("curall", "SELECT * FROM items ORDER BY code DESC", {}, {});
    // `SELECT *` on the server also yields the rowid column. The count shows that it has been left
    // out and not copied as an ordinary field.
    ASSERT_EQ(all.fields.size(), items.fields.size());
    EXPECT_EQ(all.fields.at(0).name, QStringLiteral("code"));
    auto copy = e.table(all, store::TableScope::Work);
    auto copied = copy->read(nullptr);
    QList<RowId> ids;
    QStringList codes;
    while (copied->next()) {
        ids << copied->identity();
        codes << copied->value(0, nullptr).toString();
    }
    // Code 3 comes first and gets identity 1. Had the old identities been carried over, the list
    // would run downwards like the codes.
    EXPECT_EQ(ids, (QList<RowId> {1, 2, 3}));
    EXPECT_EQ(codes, (QStringList {"3", "2", "1"}));
}

TEST_F(PgTables, AKeptStatementOverATableThatGainedAColumnIsPreparedAgain)
{
    auto t = table();
    insert(*t, {1, "a"});
    store::Engine &e = storage->engine();
    // This first run makes the engine keep the statement; the same text is used again after the
    // table has changed.
    auto before = e.run("SELECT * FROM items WHERE code = ?", {1});
    ASSERT_TRUE(before->next());
    EXPECT_EQ(before->value(1).toString(), QStringLiteral("a"));
    command("ALTER TABLE items ADD COLUMN note text");
    command("UPDATE items SET note = 'added'");
    // The new column changes what `SELECT *` returns, and PostgreSQL rejects a prepared statement
    // whose result type has changed. The engine must prepare it again and run it without the
    // caller seeing an error.
    auto after = e.run("SELECT * FROM items WHERE code = ?", {1});
    ASSERT_TRUE(after->next());
    // The new column is at position 8: the seven fields take 0 to 6, and rowid takes 7.
    EXPECT_EQ(after->value(8).toString(), QStringLiteral("added"));
    EXPECT_EQ(after->value(1).toString(), QStringLiteral("a"));
}

// The failures of a write carry the numbers the SQLite engine gives them.
struct WriteFailure
{
    const char *name;
    const char *statement;
    int number;
};

// Prints the case's name in the test output in place of the struct's raw bytes.
void PrintTo(const WriteFailure &c, std::ostream *os)
{
    *os << c.name;
}

class WriteFailures : public PgTables, public ::testing::WithParamInterface<WriteFailure>
{
};

TEST_P(WriteFailures, HaveTheNumbersOfTheFile)
{
    // The table has one rule of each kind: a field's check, a field that can't be empty, a check
    // across two fields, and a unique index on low.
    store::TableDef ruled;
    ruled.name = "ruled";
    store::FieldDef positive = store::FieldDef::integer("positive");
    positive.check = "positive >= 0";
    store::FieldDef needed = store::FieldDef::text("needed", 5);
    needed.notNull = true;
    ruled.fields = {positive, store::FieldDef::integer("low"), store::FieldDef::integer("high"), needed};
    ruled.recordChecks = {"low <= high"};
    ruled.indexes = {store::IndexDef {"ruled_low", {"low"}, true}};
    storage->defineTable(ruled);
    // This row keeps every rule and takes the value 1 of low, for the unique case to repeat.
    command("INSERT INTO ruled (positive, low, high, needed) VALUES (1, 1, 2, 'x')");
    // run() reports a failure by throwing store::Error, while a table's insert() returns a result.
    // A statement that succeeds must be reported explicitly, or the test would pass without
    // checking anything.
    try {
        storage->engine().run(QString::fromUtf8(GetParam().statement), {});
        ADD_FAILURE() << "the write should fail";
    } catch (const store::Error &error) {
        EXPECT_EQ(error.number(), GetParam().number) << error.message().toStdString();
    }
}

// Each statement breaks a single rule. The first repeats low 1, the second leaves out needed, the
// third has positive at -1 while 3 <= 5 holds, and the last has a free low of 9 that is above high
// 5. Two rules broken at once would make the expected number depend on which the server checks
// first.
INSTANTIATE_TEST_SUITE_P(PgEngine, WriteFailures,
    ::testing::Values(WriteFailure {"unique_index", "INSERT INTO ruled (low, high, needed) VALUES (1, 5, 'y')",
                          store::UniqueIndexViolated},
        WriteFailure {"not_null", "INSERT INTO ruled (low, high) VALUES (3, 5)", store::NullNotAllowed},
        WriteFailure {"field_rule", "INSERT INTO ruled (positive, low, high, needed) VALUES (-1, 3, 5, 'y')",
            store::FieldRuleViolated},
        WriteFailure {
            "record_rule", "INSERT INTO ruled (low, high, needed) VALUES (9, 5, 'y')", store::RecordRuleViolated}),
    [](const ::testing::TestParamInfo<WriteFailure> &info) { return std::string(info.param.name); });

} // namespace
