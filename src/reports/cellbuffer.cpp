// Grouping of buffered cells into rectangular blocks.
#include "reports/cellbuffer.h"

#include <utility>

namespace reports {

// Collects cell values by row and column and hands them back as rectangular blocks. Setting a cell
// twice keeps the last value. blocks() goes through the rows once, splits each into runs of
// adjacent columns, and extends the block above when its columns are exactly the same.
void CellBuffer::set(int row, int column, const QVariant &value)
{
    m_rows[row][column] = value;
}

int CellBuffer::count() const
{
    int n = 0;
    for (const auto &[row, cells] : m_rows)
        n += int(cells.size());
    return n;
}

// Example: columns 1 to 3 in rows 1 and 2, and columns 1 to 2 in row 3, give a block of 2 by 3 and
// one of 1 by 2.
QList<CellBuffer::Block> CellBuffer::blocks() const
{
    QList<Block> done;
    // Blocks still growing, by their column span; each ends at the row before the one looked at.
    std::map<std::pair<int, int>, Block> open;
    int previousRow = 0;
    for (const auto &[row, cells] : m_rows) {
        std::map<std::pair<int, int>, Block> next;
        auto it = cells.begin();
        while (it != cells.end()) {
            const int left = it->first;
            QVector<QVariant> run;
            int column = left;
            // A missing column ends the run: columns 1, 2 and 4 give the spans 1 to 2 and 4 to 4.
            while (it != cells.end() && it->first == column) {
                run.append(it->second);
                ++it;
                ++column;
            }
            const std::pair<int, int> span {left, column - 1};
            auto found = open.find(span);
            // After a skipped row the old block stays in open and is closed below, while a new one
            // with the same span starts in next.
            if (found != open.end() && row == previousRow + 1) {
                Block block = std::move(found->second);
                open.erase(found);
                block.values.append(run);
                ++block.rows;
                next.emplace(span, std::move(block));
            } else {
                Block block;
                block.top = row;
                block.left = left;
                block.rows = 1;
                block.columns = int(run.size());
                block.values.append(run);
                next.emplace(span, std::move(block));
            }
        }
        // Extended blocks were erased from open, so what is left here has ended.
        for (auto &[span, block] : open)
            done.append(std::move(block));
        open = std::move(next);
        previousRow = row;
    }
    // The blocks that reach the last row are still open and must be added here.
    for (auto &[span, block] : open)
        done.append(std::move(block));
    return done;
}

} // namespace reports
