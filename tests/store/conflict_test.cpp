// One table of conflict cases: what another workstation did to a row after this session read it, times
// what this session does with the row, in both buffering modes, on every engine.
#include "storefixture.h"
#include "support/rawsql.h"

#include <QDateTime>

namespace {

// nameOf uses these values as indexes into its table of names, and allCases lists them by hand. A
// new value goes into both, at the same position in the table.
enum class Elsewhere
{
    Nothing,
    ChangedFirstField,
    ChangedLastField,
    SetNull,
    NullToValue,
    CaseOnly,
    TimeOnly,
    Deleted,
    AppendedAnotherRow,
};

enum class Here
{
    Edit,
    Delete,
};

struct ConflictCase
{
    Elsewhere elsewhere;
    Here here;
    store::Buffering buffering;
};

// Builds the name gtest shows for a case, for example SetNull_Delete_WriteThrough.
std::string nameOf(const ConflictCase &c)
{
    static const char *const elsewhere[] = {"Nothing", "ChangedFirstField", "ChangedLastField", "SetNull",
        "NullToValue", "CaseOnly", "TimeOnly", "Deleted", "AppendedAnotherRow"};
    return std::string(elsewhere[int(c.elsewhere)]) + (c.here == Here::Edit ? "_Edit" : "_Delete")
        + (c.buffering == store::Buffering::None ? "_WriteThrough" : "_Buffered");
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConflictCase. Without it a failing case is printed as raw bytes.
void PrintTo(const ConflictCase &c, std::ostream *os)
{
    *os << nameOf(c);
}

// The whole row counts, not just the field this session writes: Edit sets qty, yet a change to
// paid elsewhere is still expected to conflict. An appended row leaves the row in question as it
// was read.
bool conflicts(Elsewhere e)
{
    return e != Elsewhere::Nothing && e != Elsewhere::AppendedAnotherRow;
}

class Conflicts : public StoreCaseTest<ConflictCase>
{
protected:
    void SetUp() override
    {
        StoreCaseTest<ConflictCase>::SetUp();
        // The table has to be defined before the two insertions below can run.
        defineVisits(*db);
        // The row every case is about, and one other row that nobody touches.
        exec(*db, "INSERT INTO visits (name, qty, at, paid) VALUES ('Иванов', 2, '2012-03-05 09:00:00', 0)");
        // The NULL in qty is what NullToValue needs to start from.
        exec(*db, "INSERT INTO visits (name, qty, at, paid) VALUES ('Петров', NULL, '2012-03-05 10:00:00', 1)");
    }

    static void defineVisits(store::Database &database)
    {
        using store::FieldDef;
        store::TableDef visits;
        visits.name = "visits";
        // ChangedFirstField and ChangedLastField depend on this order: name stands first and paid
        // last.
        visits.fields = {
            FieldDef::text("name", 20), FieldDef::integer("qty"), FieldDef::dateTime("at"), FieldDef::logical("paid")};
        database.defineTable(visits);
    }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves this function alone:
    // the caller goes on with its next statement.
    static void exec(store::Database &database, const QString &sql)
    {
        ASSERT_TRUE(support::run(database, sql).ok()) << sql.toStdString();
    }

    // What the other workstation does, with its own Database on the file; `row` is the one this session is on.
    void actElsewhere(Elsewhere e, const QString &row)
    {
        auto other = otherWorkstation();
        const QString where = QStringLiteral(" WHERE name = '%1'").arg(row);
        switch (e) {
        case Elsewhere::Nothing:
            return;
        case Elsewhere::ChangedFirstField:
            return exec(*other, "UPDATE visits SET name = name || 'а'" + where);
        case Elsewhere::ChangedLastField:
            // Flips the flag, 0 to 1 or 1 to 0, so the stored value differs from the one read
            // whatever it was.
            return exec(*other, "UPDATE visits SET paid = 1 - paid" + where);
        case Elsewhere::SetNull:
            return exec(*other, "UPDATE visits SET qty = NULL" + where);
        case Elsewhere::NullToValue:
            // A blank qty also reads as 0 through a cursor, so a check that compared the values as
            // read would miss this change.
            return exec(*other, "UPDATE visits SET qty = 0" + where);
        case Elsewhere::CaseOnly:
            // The names are Cyrillic, and SQLite's built-in upper() by default changes ASCII
            // letters alone. A plain upper() would leave the row as it was there, and no conflict
            // would arise.
            return exec(*other, "UPDATE visits SET name = " + db.sql().upperCase("name") + where);
        case Elsewhere::TimeOnly:
            // Same day, 09:30 instead of 09:00: a comparison by date would find nothing changed.
            return exec(*other, "UPDATE visits SET at = '2012-03-05 09:30:00'" + where);
        case Elsewhere::Deleted:
            return exec(*other, "DELETE FROM visits" + where);
        case Elsewhere::AppendedAnotherRow:
            return exec(*other, "INSERT INTO visits (name, qty, at, paid) VALUES ('Сидоров', 1, NULL, 0)");
        }
    }

    // Reads past the cursor, so buffered changes don't show. The fixed order lets two snapshots be
    // compared as lists, and COALESCE keeps a NULL qty apart from 0.
    QStringList storedRows()
    {
        QStringList out;
        support::SqlRows q = db.run("SELECT name, COALESCE(CAST(qty AS TEXT), 'NULL'), at, paid FROM visits ORDER BY "
            + db.sql().storageOrder());
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        return out;
    }
};

// The order matters: this session reads the row, the other workstation changes it, then this
// session writes. The snapshot taken in between is what a refused write must leave behind.
TEST_P(Conflicts, AStaleWriteIsAConflictAndNothingElse)
{
    const ConflictCase &param = testCase();
    // The row with a NULL to change elsewhere, or the one with a value.
    const QString row = param.elsewhere == Elsewhere::NullToValue ? QStringLiteral("Петров") : QStringLiteral("Иванов");
    store::DataSession s(*db);
    store::Cursor &c = s.open("visits");
    c.setBuffering(param.buffering);
    c.goTop();
    if (row == QStringLiteral("Петров"))
        c.skip(1);
    // Text comes back filled with spaces to the field's width, hence trimmed.
    ASSERT_EQ(c.value("name").toString().trimmed(), row);

    actElsewhere(param.elsewhere, row);
    const QStringList afterThem = storedRows();
    const bool conflict = conflicts(param.elsewhere);

    auto act = [&] {
        // No stored row has 50 in qty, whatever was done elsewhere, so counting that value later
        // finds this session's write alone.
        if (param.here == Here::Edit)
            c.setValue("qty", 50);
        else
            c.deleteCurrent();
    };
    if (param.buffering == store::Buffering::None) {
        // Written at once: a conflict is an error of the write itself, and nothing is stored.
        if (conflict) {
            try {
                act();
                ADD_FAILURE() << "a stale write went through";
            } catch (const store::Error &e) {
                EXPECT_EQ(e.number(), store::ChangedByOther);
            }
            EXPECT_EQ(storedRows(), afterThem);
            // The checks below expect the write to be stored, which a refused write-through never
            // is.
            return;
        }
        act();
    } else {
        act();
        const store::Result r = c.commit();
        if (conflict) {
            EXPECT_EQ(r.number, store::ChangedByOther);
            EXPECT_TRUE(r.row == c.bookmark());
            EXPECT_EQ(storedRows(), afterThem) << "nothing of the commit is kept";
            EXPECT_TRUE(c.hasPendingChanges()) << "the buffer is intact";
            // Overwriting is asked for by name, and then it wins.
            ASSERT_TRUE(c.commit(store::Overwrite::Yes).ok());
        } else {
            ASSERT_TRUE(r.ok()) << r.message.toStdString();
        }
    }
    // Reached when the write has been stored, either without a conflict or by overwriting.
    EXPECT_FALSE(c.hasPendingChanges());
    support::SqlRows q = db.run("SELECT COUNT(*), MAX(qty) FROM visits WHERE qty = 50");
    ASSERT_TRUE(q.next());
    if (param.here == Here::Edit) {
        // This holds for Deleted as well: the overwriting commit has to bring back a row that was
        // already gone.
        EXPECT_EQ(q.value(0).toInt(), 1) << "this session's value is stored once";
    } else {
        EXPECT_EQ(q.value(0).toInt(), 0);
        // The other workstation may have lengthened the name or put it in capitals. An exact match
        // would then count 0 even with the row still there, so this one ignores case and takes the
        // name as a prefix.
        const QVariant gone = db.scalar(
            "SELECT COUNT(*) FROM visits WHERE " + db.sql().upperCase("name") + " LIKE " + db.sql().upperCase("?"),
            {row + "%"});
        // An invalid QVariant converts to 0, which would pass the next check, so a failed query
        // has to be caught here.
        ASSERT_TRUE(gone.isValid());
        EXPECT_EQ(gone.toInt(), 0) << "the row is deleted";
    }
    // The row that nobody touched is as it was.
    const QString untouched = row == QStringLiteral("Иванов") ? QStringLiteral("Петров") : QStringLiteral("Иванов");
    const QVariant bystander = db.scalar("SELECT COUNT(*) FROM visits WHERE name = ?", {untouched});
    ASSERT_TRUE(bystander.isValid());
    EXPECT_EQ(bystander.toInt(), 1);
}

std::vector<ConflictCase> allCases()
{
    // Nine actions elsewhere, two here and two buffering modes give 36 cases, before onEngines
    // adds the engines.
    std::vector<ConflictCase> out;
    for (Elsewhere e : {Elsewhere::Nothing, Elsewhere::ChangedFirstField, Elsewhere::ChangedLastField,
             Elsewhere::SetNull, Elsewhere::NullToValue, Elsewhere::CaseOnly, Elsewhere::TimeOnly, Elsewhere::Deleted,
             Elsewhere::AppendedAnotherRow}) {
        for (Here h : {Here::Edit, Here::Delete}) {
            for (store::Buffering b : {store::Buffering::OptimisticTable, store::Buffering::None})
                out.push_back({e, h, b});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Store, Conflicts, ::testing::ValuesIn(support::onEngines(allCases())),
    support::namedOnEngine<ConflictCase>(nameOf));

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

// Both insertions belong to one commit, so the failure of the second undoes the first. If the
// first row were still taken for stored, the next commit would skip its insertion and the counts
// below would fall short.
TEST_P(StoreTest, AnInsertionRolledBackByALaterFailureKeepsNoRowid)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.append();
    c.setValue("name", "b");
    c.append();
    c.setValue("name", "a"); // taken: the second insertion fails after the first one ran
    const store::Result r = c.commit();
    ASSERT_EQ(r.number, store::UniqueIndexViolated);
    EXPECT_EQ(r.stage, store::CommitStage::Insertion);
    // The pointer is still on the second append, so this removes the clash with the stored 'a'.
    // The table then holds a, b and c.
    c.setValue("name", "c");
    // Both rows are appends again: committed now, each is stored once.
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 3);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items WHERE name = 'b'").toInt(), 1);
}

} // namespace
