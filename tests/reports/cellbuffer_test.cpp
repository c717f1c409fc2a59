// Buffered cells grouped into the blocks that are sent to the spreadsheet in one call each.
#include "reports/cellbuffer.h"

#include <gtest/gtest.h>

namespace {

using reports::CellBuffer;

TEST(CellBuffer, FullTableIsOneBlockInRowOrder)
{
    CellBuffer cells;
    // Written column by column, as a careless caller might.
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 4; ++r)
            cells.set(r, c, r * 10 + c);
    const QList<CellBuffer::Block> blocks = cells.blocks();
    ASSERT_EQ(blocks.size(), 1);
    const CellBuffer::Block &b = blocks.first();
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.rows, 4);
    EXPECT_EQ(b.columns, 3);
    EXPECT_EQ(b.values[0][0].toInt(), 11);
    EXPECT_EQ(b.values[3][2].toInt(), 43);
    EXPECT_EQ(b.values[2][1].toInt(), 32);
}

TEST(CellBuffer, LaterWriteReplacesEarlier)
{
    CellBuffer cells;
    cells.set(2, 2, "first");
    cells.set(2, 2, "second");
    EXPECT_EQ(cells.count(), 1);
    ASSERT_EQ(cells.blocks().size(), 1);
    EXPECT_EQ(cells.blocks().first().values[0][0].toString(), "second");
}

// The report's scattered cells: nothing between them may be covered, or the template's own cells would be
// overwritten with blanks.
TEST(CellBuffer, BlocksCoverOnlyWrittenCells)
{
    CellBuffer cells;
    cells.set(3, 1, "doctor");
    cells.set(3, 7, "ОКТ 2012");
    cells.set(3, 12, 2);
    cells.set(5, 5, "proc A");
    cells.set(5, 6, "proc B");
    for (int r = 6; r <= 7; ++r)
        for (int c = 1; c <= 6; ++c)
            cells.set(r, c, r * 100 + c);

    const QList<CellBuffer::Block> blocks = cells.blocks();
    int covered = 0;
    for (const CellBuffer::Block &b : blocks) {
        covered += b.rows * b.columns;
        ASSERT_EQ(b.values.size(), b.rows);
        for (const auto &line : b.values)
            ASSERT_EQ(line.size(), b.columns);
    }
    EXPECT_EQ(covered, cells.count());
    // Row 3 gives three single cells, row 5 one run, rows 6 and 7 one block together.
    ASSERT_EQ(blocks.size(), 5);
    bool foundPatients = false;
    for (const CellBuffer::Block &b : blocks) {
        if (b.top == 6) {
            foundPatients = true;
            EXPECT_EQ(b.left, 1);
            EXPECT_EQ(b.rows, 2);
            EXPECT_EQ(b.columns, 6);
            EXPECT_EQ(b.values[1][5].toInt(), 706);
        }
    }
    EXPECT_TRUE(foundPatients);
}

TEST(CellBuffer, RowsWithDifferentSpansOrAGapStaySeparate)
{
    CellBuffer cells;
    cells.set(1, 1, 1);
    cells.set(1, 2, 2);
    cells.set(2, 1, 3); // narrower than row 1
    cells.set(4, 1, 4); // row 3 missing
    const QList<CellBuffer::Block> blocks = cells.blocks();
    ASSERT_EQ(blocks.size(), 3);
    int covered = 0;
    for (const CellBuffer::Block &b : blocks) {
        EXPECT_EQ(b.rows, 1);
        covered += b.columns;
    }
    EXPECT_EQ(covered, 4);
}

TEST(CellBuffer, ClearEmpties)
{
    CellBuffer cells;
    EXPECT_TRUE(cells.isEmpty());
    EXPECT_TRUE(cells.blocks().isEmpty());
    cells.set(1, 1, 1);
    EXPECT_FALSE(cells.isEmpty());
    cells.clear();
    EXPECT_TRUE(cells.isEmpty());
    EXPECT_TRUE(cells.blocks().isEmpty());
}

} // namespace
