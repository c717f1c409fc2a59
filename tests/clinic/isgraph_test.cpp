// The isgraph rule over a temporary database: every pair needs a timetable row with its pair key.
#include "clinic/isgraph.h"
#include "clinicfixture.h"
#include "support/rawsql.h"

namespace {

TEST_F(ClinicTest, IsgraphTrueWithNoPairs)
{
    addTimetableRow(1, 1); // timetable rows without pairs ask for nothing
    store::DataSession session(*db);
    EXPECT_TRUE(clinic::computeIsgraph(session));
}

// Each case stores its pairs and timetable rows and computes the rule afresh. One pair without a
// row is enough for false; how many rows a pair has does not matter.
TEST_F(ClinicTest, IsgraphFollowsThePairsTimetables)
{
    struct Case
    {
        const char *name;
        QList<std::pair<int, int>> pairs;
        QList<std::pair<int, int>> timetable;
        bool expected;
    };
    const Case cases[] = {
        {"a pair without rows", {{1, 2}}, {}, false},
        {"every pair with rows", {{1, 2}, {3, 2}}, {{1, 2}, {1, 2}, {3, 2}}, true},
        {"one of two pairs without rows", {{1, 2}, {3, 2}}, {{1, 2}}, false},
        {"rows of the swapped codes only", {{1, 2}}, {{2, 1}}, false},
        {"rows of the same executor, other procedure", {{1, 2}}, {{1, 3}}, false},
        {"a second row of the same pair", {{1, 2}, {1, 2}}, {{1, 2}}, true},
    };
    for (const Case &c : cases) {
        // The cases share one database, so both tables are emptied first. Otherwise the row for 3,
        // 2 from the second case would still be there in the third and turn its expected false
        // into true.
        run(QStringLiteral("DELETE FROM executors_procedures"));
        run(QStringLiteral("DELETE FROM graphics"));
        for (const auto &[e, p] : c.pairs)
            addPair(e, p);
        for (const auto &[e, p] : c.timetable)
            addTimetableRow(e, p);
        store::DataSession session(*db);
        EXPECT_EQ(clinic::computeIsgraph(session), c.expected) << c.name;
    }
}

TEST_F(ClinicTest, IsgraphSeesStoredRowsAndClosesWhatItOpened)
{
    addPair(1, 2);
    store::DataSession session(*db);
    store::Cursor &pairs = session.open(clinic::table::executors_procedures);
    store::Cursor &graphics = session.open(clinic::table::graphics);
    graphics.setBuffering(store::Buffering::OptimisticTable);
    graphics.appendRow({1, 2, QStringLiteral("09:00"), 30, QDate(2012, 3, 1)});
    // Chosen explicitly, so that the check of the current alias below can tell whether the
    // computation left the selection as it was.
    session.select(clinic::table::executors_procedures);

    EXPECT_FALSE(clinic::computeIsgraph(session)) << "a row not yet committed is not a timetable";
    // Both tables were open before the call and must stay open, with no further alias left behind.
    EXPECT_EQ(session.aliases(), QStringList({"executors_procedures", "graphics"}));
    EXPECT_EQ(session.currentAlias(), QStringLiteral("executors_procedures"));
    EXPECT_EQ(pairs.recordCount(), 1);

    ASSERT_TRUE(graphics.commit().ok());
    EXPECT_TRUE(clinic::computeIsgraph(session));

    // Another workstation removes the timetable: the next computation sees it.
    auto other = otherWorkstation();
    // The session is not refreshed by the test after this delete, so the computation itself has to
    // look at the stored rows.
    support::run(*other, QStringLiteral("DELETE FROM graphics"));
    EXPECT_FALSE(clinic::computeIsgraph(session));
}

} // namespace
