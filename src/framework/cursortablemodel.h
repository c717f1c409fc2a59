// A table model over the visible rows of a cursor: one row per visible row, one column per grid column,
// and in front a delete-mark column whose tick marks the row deleted. A row ticked stays shown in its place,
// greyed and struck out, until the save or the revert, so that the rows under the pointer never move while
// the user ticks; taking the tick back returns the row as it was.
#pragma once

#include "framework/gridcolumn.h"
#include "store/error.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <functional>

namespace store {
class Cursor;
}

namespace framework {

class CursorTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int DeleteMarkColumn = 0;
    static const QString DeleteMarkHeader; // the delete mark's head as assistive technology reads it

    CursorTableModel(store::Cursor &cursor, QList<GridColumn> columns, QObject *parent = nullptr);

    store::Cursor &cursor() const { return *m_cursor; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // Column of the view for a grid column (the delete mark comes first).
    static int viewColumn(int gridColumn) { return gridColumn + 1; }

    // The text a cell shows, as a person sees it (a name for a stored code): what assistive technology reads
    // of the cell. The view that draws the cells gives it; without it the cell reads as its display text.
    using ShownText = std::function<QString(const QModelIndex &index)>;
    void setShownText(ShownText shown) { m_shown = std::move(shown); }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Rows of the model and rows of the cursor. A row ticked for deletion has no place among the cursor's
    // visible rows: its ordinal is -1.
    int ordinalAt(int row) const;
    int rowOfOrdinal(int ordinal) const; // -1 when not shown
    store::Bookmark bookmarkAt(int row) const;
    int rowOf(const store::Bookmark &bookmark) const; // -1 when not shown
    bool isMarked(int row) const; // ticked for deletion

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a value of the field shows: dates as day.month.year, texts without their filling blanks.
    static QString displayText(const store::Cursor &cursor, int field, const QVariant &value);

private:
    struct Entry
    {
        store::Bookmark row;
        int ordinal = -1; // among the cursor's visible rows; -1: ticked for deletion
    };

    int fieldOf(int column) const;
    void resetFromCursor();
    QVector<Entry> listed(); // the cursor's visible rows, the rows ticked here in the places they were shown
    void take(QVector<Entry> entries);
    bool setMark(const Entry &entry, bool ticked);

    store::Cursor *m_cursor;
    QList<GridColumn> m_columns;
    QList<int> m_fields;
    bool m_readOnly = true;
    bool m_writing = false;
    int m_rows = 0; // the cursor's visible rows when last listed
    QVector<Entry> m_entries;
    QHash<store::Bookmark, int> m_rowOf;
    QVector<int> m_rowOfOrdinal;
    QSet<store::Bookmark> m_marked; // ticked here, their deletion not committed yet
    ShownText m_shown;
};

} // namespace framework
