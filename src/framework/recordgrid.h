// A grid bound to a cursor: its rows follow the cursor's visible rows, its current row the record pointer;
// read-only while the form is viewing, with the delete-mark column shown only while editing. A row ticked for
// deletion stays shown, and going to it makes it current in the cursor as a deleted row.
#pragma once

#include "framework/gridcolumn.h"

#include <QTableView>

namespace store {
class Cursor;
}

namespace framework {

class CursorTableModel;

class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    explicit RecordGrid(QWidget *parent = nullptr);

    // Binds the grid to the cursor with its columns; the grid starts read-only.
    void bind(store::Cursor &cursor, QList<GridColumn> columns);
    store::Cursor *cursor() const;
    QString alias() const; // the table the grid shows; empty while unbound
    CursorTableModel *cursorModel() const { return m_model; }

    void setHeaderShown(bool shown);
    // Read-only while viewing; editable, with the delete-mark column, while editing.
    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }
    bool isDeleteMarkShown() const;

private:
    void applyWidths();
    void followCursor();
    // A value of the current row stored in a form that reads as no value of its field's type is shown
    // empty; the user is told of it once per row and field, by the column's header.
    void tellUnreadable();
    void moveCursorTo(const QModelIndex &current);

    CursorTableModel *m_model = nullptr;
    bool m_editing = false;
    bool m_syncing = false;
};

} // namespace framework
