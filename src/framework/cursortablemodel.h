// A table model over the visible rows of a cursor: one row per visible row, one column per grid column,
// and in front a delete-mark column whose tick marks the row deleted.
#pragma once

#include "framework/gridcolumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace store {
class Cursor;
}

namespace framework {

class CursorTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int DeleteMarkColumn = 0;

    CursorTableModel(store::Cursor &cursor, QList<GridColumn> columns, QObject *parent = nullptr);

    store::Cursor &cursor() const { return *m_cursor; }
    const QList<GridColumn> &columns() const { return m_columns; }
    // Column of the view for a grid column (the delete mark comes first).
    static int viewColumn(int gridColumn) { return gridColumn + 1; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a value of the field shows: dates as day.month.year, texts without their filling blanks.
    static QString displayText(const store::Cursor &cursor, int field, const QVariant &value);

private:
    int fieldOf(int column) const;
    void resetFromCursor();

    store::Cursor *m_cursor;
    QList<GridColumn> m_columns;
    QList<int> m_fields;
    bool m_readOnly = true;
    bool m_writing = false;
    int m_rows = 0;
};

} // namespace framework
