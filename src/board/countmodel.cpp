// The grid's view of a page's count table: day columns first, the begin time last, coloured by fullness.
#include "board/countmodel.h"

#include "store/cursor.h"

namespace board {

CountModel::CountModel(store::Cursor &counts, int capacity, QObject *parent)
    : QAbstractTableModel(parent), m_counts(counts), m_capacity(capacity)
{
}

// Zero is tested before the capacity, so an empty cell stays green even with capacity 0. With
// capacity 3, a count of 2 is yellow and 3 is red.
QColor CountModel::cellColour(int count, int capacity)
{
    if (count == 0)
        return QColor(0, 255, 0);
    if (count < capacity)
        return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

int CountModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_counts.recordCount();
}

int CountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_counts.fieldCount();
}

int CountModel::fieldOfColumn(int column) const
{
    // With four fields, columns 0, 1 and 2 show fields 1, 2 and 3, and column 3 shows field 0.
    return column == m_counts.fieldCount() - 1 ? 0 : column + 1;
}

QVariant CountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int field = fieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_counts.valueAt(index.row(), field);
    case Qt::BackgroundRole:
        // The begin time is not a count, so its column gets no fullness colour.
        if (field == 0)
            return {};
        return cellColour(m_counts.valueAt(index.row(), field).toInt(), m_capacity);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant CountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // frmschedule::locate turns this text back into the day with clinic::dayOfCode, so it must
    // stay the bare field name.
    if (orientation == Qt::Horizontal)
        return m_counts.fieldName(fieldOfColumn(section));
    return section + 1;
}

void CountModel::refreshCells(const QList<QPair<int, int>> &rowsAndFields)
{
    // A cell at a time: the view repaints what changed, not the page.
    for (const auto &[row, field] : rowsAndFields) {
        // Grid and table have equally many columns and fields, so columnCount() also bounds the
        // field.
        if (row < 0 || row >= rowCount() || field < 1 || field >= columnCount())
            continue;
        // The inverse of fieldOfColumn for day fields: field 3 sits in column 2.
        const QModelIndex cell = index(row, field - 1);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::BackgroundRole});
    }
}

} // namespace board
