// The grid of a board page's counts with a cell cursor for the keyboard: a frame drawn on the current cell,
// moved by the arrows, PgUp and PgDn, Home and End; the keys that act on a cell are handed on as the mouse
// button and shift state that do the same.
#pragma once

#include <QTableView>

namespace board {

class CountGrid : public QTableView
{
    Q_OBJECT
public:
    explicit CountGrid(QWidget *parent = nullptr);

    // The day columns, the last column (the begin time, kept hidden) not counted.
    int dayColumns() const;
    // The cursor's cell, 1-based; 0 and 0 when the grid has no cells.
    int cursorRow() const;
    int cursorColumn() const;
    void setCursorCell(int row, int column);

    // The mouse's codes for a key on a cell: button 1 left, 2 right, 4 middle, 0 none; shift 2 Ctrl.
    struct Press
    {
        int button = 0;
        int shift = 0;
    };
    static Press pressOfKey(int key, Qt::KeyboardModifiers modifiers);

    // Rows that a page key moves by; the pane sets it to the rows it shows.
    void setPageRows(int rows) { m_pageRows = qMax(1, rows); }

signals:
    // A key that acts on the cursor's cell (row and column 1-based), as the mouse's button and shift.
    void cellPressed(int button, int shift, int row, int column);
    // The cursor moved to the cell (1-based).
    void cursorMoved(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int m_pageRows = 1;
};

} // namespace board
