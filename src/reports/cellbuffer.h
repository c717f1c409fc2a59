// Cells written one by one, kept until they are sent to the spreadsheet in rectangular blocks.
#pragma once

#include <QList>
#include <QVariant>
#include <QVector>

#include <map>

namespace reports {

class CellBuffer
{
public:
    // A rectangle every cell of which was written; rows and columns count from 1.
    struct Block
    {
        int top = 0;
        int left = 0;
        int rows = 0;
        int columns = 0;
        QVector<QVector<QVariant>> values; // [row][column] within the block
    };

    void set(int row, int column, const QVariant &value); // a later write of the same cell replaces it
    bool isEmpty() const { return m_rows.empty(); }
    void clear() { m_rows.clear(); }
    int count() const;

    // The written cells as few rectangles: each row's runs of adjacent columns, runs with the same columns in
    // consecutive rows merged. Cells not written are never part of a block, so a block never overwrites them.
    QList<Block> blocks() const;

private:
    std::map<int, std::map<int, QVariant>> m_rows;
};

} // namespace reports
