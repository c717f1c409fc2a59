// The pivot routine: rows, one column per distinct value, names and cells.
#include "storefixture.h"

#include <QDate>

namespace {

class PivotTest : public StoreTest
{
protected:
    // The rows are not in order of time: 08:15 is appended last, which lets the tests see that the
    // pivot sorts. The cursor returned belongs to the session, so it must not be used after the
    // session has gone.
    store::Cursor &input(store::DataSession &s)
    {
        using store::FieldDef;
        store::Cursor &in = s.createWorkTable(
            "curin", {FieldDef::text("begintime", 5), FieldDef::text("cmydate", 9), FieldDef::integer("peoples")});
        // Ordered by row, then column, as callers give it; one value is missing on purpose.
        in.appendRow({"09:00", "d20120302", 1});
        in.appendRow({"09:00", "d20120301", 2});
        in.appendRow({"10:30", "d20120301", 3});
        in.appendRow({"08:15", "d20120303", 4});
        return in;
    }
};

TEST_P(PivotTest, OneRowPerValueAndOneColumnPerDistinctValueInAscendingOrder)
{
    store::DataSession s(*db);
    input(s);
    store::Cursor &out = s.pivot("curin", "curmainx1", 1, 2, 3);
    EXPECT_EQ(s.currentAlias(), "curmainx1");
    ASSERT_EQ(out.fieldCount(), 4);
    EXPECT_EQ(out.fieldName(0), "BEGINTIME");
    EXPECT_EQ(out.fieldName(1), "D20120301");
    EXPECT_EQ(out.fieldName(2), "D20120302");
    EXPECT_EQ(out.fieldName(3), "D20120303");
    ASSERT_EQ(out.recordCount(), 3);
    const QList<QVariantList> rows = out.visibleRows();
    EXPECT_EQ(rows.at(0), (QVariantList {"08:15", 0LL, 0LL, 4LL}));
    EXPECT_EQ(rows.at(1), (QVariantList {"09:00", 2LL, 1LL, 0LL}));
    EXPECT_EQ(rows.at(2), (QVariantList {"10:30", 3LL, 0LL, 0LL}));
    // The input stays open and unchanged.
    EXPECT_EQ(s.cursor("curin").recordCount(), 4);
}

TEST_P(PivotTest, OutputCanBeBufferedChangedAndCommitted)
{
    store::DataSession s(*db);
    input(s);
    store::Cursor &out = s.pivot("curin", "curmainx1", 1, 2, 3);
    out.setBuffering(store::Buffering::OptimisticTable);
    out.goTop();
    out.setValue(1, out.value(1).toInt() + 1);
    ASSERT_TRUE(out.commit().ok());
    EXPECT_EQ(
        s.query("curcheck", "SELECT D20120301 AS n FROM curmainx1 WHERE begintime = '08:15'").value("n").toInt(), 1);
}

TEST_P(PivotTest, OptionsNameColumnsKeepFirstAppearanceAndCombineDuplicates)
{
    store::DataSession s(*db);
    using store::FieldDef;
    s.createWorkTable("curin", {FieldDef::integer("patcode"), FieldDef::integer("proccode"), FieldDef::integer("n")});
    store::Cursor &in = s.cursor("curin");
    in.appendRow({30, 7, 1});
    in.appendRow({10, 5, 2});
    in.appendRow({10, 5, 3});
    store::PivotOptions options;
    options.rowOrder = store::PivotOptions::RowOrder::FirstAppearance;
    options.columnName = [](const QVariant &v) { return "c_" + v.toString(); };
    options.combine = [](const QVariant &a, const QVariant &b) { return a.toInt() + b.toInt(); };
    options.missing = QVariant();
    store::Cursor &out = s.pivot("curin", "curx", 1, 2, 3, options);
    EXPECT_EQ(out.fieldName(1), "C_5");
    EXPECT_EQ(out.fieldName(2), "C_7");
    const QList<QVariantList> rows = out.visibleRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).at(0).toInt(), 30);
    EXPECT_TRUE(rows.at(0).at(1).isNull());
    EXPECT_EQ(rows.at(1).at(1).toInt(), 5);
}

TEST_P(PivotTest, EmptyInputGivesATableWithoutRows)
{
    store::DataSession s(*db);
    using store::FieldDef;
    s.createWorkTable("curin", {FieldDef::text("begintime", 5), FieldDef::text("cmydate", 9), FieldDef::integer("n")});
    store::Cursor &out = s.pivot("curin", "curx", 1, 2, 3);
    EXPECT_EQ(out.fieldCount(), 1);
    EXPECT_EQ(out.recordCount(), 0);
    EXPECT_TRUE(out.eof());
}

INSTANTIATE_TEST_SUITE_P(Store, PivotTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
