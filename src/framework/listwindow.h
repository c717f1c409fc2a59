// A read-only list window over a result, with column headers; the caller waits on it, and the row chosen
// in it is the current row afterwards.
#pragma once

#include "framework/gridcolumn.h"

#include <QDialog>

namespace store {
class Cursor;
}

namespace framework {

class RecordGrid;

class ListWindow : public QDialog
{
    Q_OBJECT
public:
    ListWindow(store::Cursor &cursor, QList<GridColumn> columns, const QString &title, QWidget *parent = nullptr);

    RecordGrid *grid() const { return m_grid; }

    // Shows the list modally through the dialog runner; true when a row was chosen (Enter, a double click).
    static bool browse(
        store::Cursor &cursor, QList<GridColumn> columns, const QString &title, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordGrid *m_grid;
};

} // namespace framework
