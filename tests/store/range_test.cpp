// Ranged cursors: only the rows of a range of an index are read, checked and shown; rows that other
// workstations add, change or delete count as far as the range goes; commits and conflicts as for a whole table.
// On every engine.
#include "store/cursor.h"
#include "store/datasession.h"
#include "store/error.h"
#include "store/sqlite/sql.h"
#include "support/bufferedrows.h"
#include "support/engines.h"
#include "support/rawsql.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <sqlite3.h>

namespace {

using store::StoredRange;

// A moment in March 2012. The default of nine o'clock puts At(5) between the midnights At(5, 0)
// and At(6, 0), which the range cases rely on.
const QDateTime At(int day, int hour = 9)
{
    return QDateTime(QDate(2012, 3, day), QTime(hour, 0));
}

// The parameter is the engine, or a case of a table on an engine.
template<typename Param> class RangeTestOn : public support::EngineTest<Param>
{
protected:
    static void define(store::Database &database)
    {
        using store::FieldDef;
        store::TableDef visits;
        visits.name = "visits";
        visits.fields = {FieldDef::integer("who"), FieldDef::dateTime("at"), FieldDef::text("note", 10)};
        visits.indexes = {store::IndexDef {"visits_who_at", {"who", "at"}}};
        database.defineTable(visits);
    }
    void visit(int who, const QDateTime &at, const QString &note = {})
    {
        // Writes through db and not through a cursor, as another workstation would. The values
        // follow the order of the fields in define, and the time is written so that its text sorts
        // in order of time.
        db.run("INSERT INTO visits VALUES (?, ?, ?)", {who, at.toString("yyyy-MM-dd HH:mm:ss"), note});
    }
    store::Cursor &open(store::DataSession &s, const StoredRange &range)
    {
        store::Cursor &c = s.open("visits", range);
        c.setBuffering(store::Buffering::OptimisticTable);
        return c;
    }
    QStringList notes(store::Cursor &c)
    {
        QStringList out;
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, 2).toString().trimmed();
        return out;
    }

    QTemporaryDir dir;
    support::TestDatabase db {support::engineOf(this->GetParam()), dir.filePath("data/test.db"), define};
};

using RangeTest = RangeTestOn<support::Engine>;

struct Case
{
    const char *name;
    StoredRange range;
    QStringList shown;
};

class Ranges : public RangeTestOn<support::OnEngine<Case>>
{
};

TEST_P(Ranges, ShowOnlyTheirRows)
{
    visit(1, At(1), "a1");
    visit(2, At(2), "b2");
    visit(1, At(5), "a5");
    visit(1, At(6), "a6");
    visit(1, QDateTime(), "a-");
    store::DataSession s(*db);
    store::Cursor &c = open(s, testCase().range);
    EXPECT_EQ(notes(c), testCase().shown);
}

const std::vector<Case> cases = {
    {"one_who", {"visits_who_at", {1}, {}, {}}, {"a1", "a5", "a6", "a-"}},
    {"another", {"visits_who_at", {2}, {}, {}}, {"b2"}},
    {"nobody", {"visits_who_at", {0}, {}, {}}, {}},
    {"days_from_to", {"visits_who_at", {1}, At(5, 0), At(6, 0)}, {"a5"}},
    {"from_only", {"visits_who_at", {1}, At(5, 0), {}}, {"a5", "a6"}},
    {"to_only", {"visits_who_at", {1}, {}, At(5, 0)}, {"a1"}},
    {"any_who_by_nothing", {"visits_who_at", {}, {}, {}}, {"a1", "b2", "a5", "a6", "a-"}},
};
INSTANTIATE_TEST_SUITE_P(Range, Ranges, ::testing::ValuesIn(support::onEngines(cases)), support::namedOnEngine<Case>());

TEST_P(RangeTest, AnUnknownIndexOrTooManyValuesAreRefused)
{
    store::DataSession s(*db);
    EXPECT_THROW(s.open("visits", StoredRange {"no_such_index", {1}, {}, {}}), store::Error);
    EXPECT_FALSE(s.isOpen("visits"));
    store::Cursor &c = s.open("visits");
    EXPECT_THROW(c.setStoredRange(StoredRange {"visits_who_at", {1, At(1)}, At(1), {}}), store::Error);
}

TEST_P(RangeTest, ARangeSetOnAnOpenCursorReadsItAtOnce)
{
    visit(1, At(1), "a1");
    visit(2, At(2), "b2");
    store::DataSession s(*db);
    store::Cursor &c = s.open("visits");
    ASSERT_EQ(c.recordCount(), 2);
    c.setStoredRange(StoredRange {"visits_who_at", {2}, {}, {}});
    EXPECT_EQ(notes(c), QStringList {"b2"});
    c.setStoredRange(std::nullopt);
    EXPECT_EQ(notes(c), QStringList({"a1", "b2"}));
}

TEST_P(RangeTest, OtherWorkstationsChangesCountAsFarAsTheRangeGoes)
{
    visit(1, At(1), "a1");
    visit(2, At(2), "b2");
    store::DataSession s(*db);
    store::Cursor &c = open(s, {"visits_who_at", {1}, {}, {}});
    ASSERT_EQ(notes(c), QStringList {"a1"});
    visit(1, At(3), "a3"); // into the range
    visit(2, At(4), "b4"); // outside it
    db.run("UPDATE visits SET who = 1 WHERE note = 'b2'"); // comes into it
    c.refresh();
    EXPECT_EQ(notes(c), QStringList({"a1", "b2", "a3"}));
    db.run("UPDATE visits SET who = 3 WHERE note = 'a1'"); // leaves it
    db.run("DELETE FROM visits WHERE note = 'a3'");
    c.refresh();
    EXPECT_EQ(notes(c), QStringList {"b2"});
}

TEST_P(RangeTest, CommitsAndConflictsAsForTheWholeTable)
{
    visit(1, At(1), "a1");
    visit(2, At(2), "b2");
    store::DataSession s(*db);
    store::Cursor &c = open(s, {"visits_who_at", {1}, {}, {}});
    c.appendRow({1, At(7), "a7"});
    c.goTop();
    c.setValue("note", "mine");
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(db.scalar(db.sql().joinedInStorageOrder("visits", "note")).toString(), QStringLiteral("mine,b2,a7"));
    // Another workstation changes the row after it was read: the commit is refused and keeps nothing.
    c.goTop();
    c.setValue("note", "again");
    db.run("UPDATE visits SET note = 'theirs' WHERE note = 'mine'");
    const store::Result r = c.commit();
    EXPECT_EQ(r.number, store::ChangedByOther);
    EXPECT_EQ(
        db.scalar("SELECT note FROM visits WHERE who = 1 ORDER BY " + db.sql().storageOrder() + " LIMIT 1").toString(),
        QStringLiteral("theirs"));
    c.revert();
    c.refresh();
    EXPECT_EQ(notes(c), QStringList({"theirs", "a7"}));
}

INSTANTIATE_TEST_SUITE_P(Range, RangeTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

// The steps a connection's reads of stored rows take over whole tables, counted by SQLite as the reads end.
class FullScanSteps
{
public:
    explicit FullScanSteps(const store::DataSession &session)
        : m_handle(store::sql::handleOf(support::sessionSqlite(session)))
    {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &FullScanSteps::ended, this);
    }
    ~FullScanSteps() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    int steps = 0;
    int reads = 0;

private:
    static int ended(unsigned, void *self, void *statement, void *)
    {
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        if (std::strncmp(sqlite3_sql(stmt), "SELECT rowid", 12) == 0) {
            auto *me = static_cast<FullScanSteps *>(self);
            ++me->reads;
            me->steps += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
        }
        return 0;
    }
    ::sqlite3 *m_handle;
};

// A range bounded on one side is sought along its index, however many rows lie outside it, and comes in the
// order of storage all the same.
TEST(RangeOnFile, BoundedOnOneSideItIsSoughtAlongItsIndexNotReadFromEveryRow)
{
    QTemporaryDir dir;
    support::TestDatabase db {support::sqlite(), dir.filePath("data/test.db"), [](store::Database &database) {
                                  using store::FieldDef;
                                  store::TableDef t;
                                  t.name = "guests";
                                  t.fields = {FieldDef::integer("code"), FieldDef::text("note", 10)};
                                  t.indexes = {store::IndexDef {"guests_code", {"code"}, true}};
                                  database.defineTable(t);
                              }};
    // Stored out of the codes' order: 500 guests, the codes 500 down to 1.
    db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
           "INSERT INTO guests SELECT 501 - i, 'g' || (501 - i) FROM n");
    store::DataSession s(*db);
    FullScanSteps scans(s);
    store::Cursor &c = s.open("guests", StoredRange {"guests_code", {}, {}, 4});
    QStringList shown;
    for (int i = 0; i < c.recordCount(); ++i)
        shown << c.valueAt(i, 1).toString().trimmed();
    EXPECT_EQ(shown, QStringList({"g3", "g2", "g1"}));
    c.setStoredRange(StoredRange {"guests_code", {}, 499, {}});
    ASSERT_EQ(c.recordCount(), 2);
    EXPECT_EQ(c.valueAt(0, 1).toString().trimmed(), QStringLiteral("g500"));
    EXPECT_EQ(scans.reads, 2);
    EXPECT_EQ(scans.steps, 0);
}

} // namespace
