// The grid of a board page's counts with a cell cursor for the keyboard.
#include "board/countgrid.h"

#include <QKeyEvent>
#include <QPainter>

namespace board {

CountGrid::CountGrid(QWidget *parent) : QTableView(parent)
{
    // Focus comes by Tab as well as by click, and with the view's own Tab navigation off, Tab
    // leaves the grid instead of stepping through its cells.
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
}

int CountGrid::dayColumns() const
{
    return model() ? qMax(0, model()->columnCount() - 1) : 0;
}

int CountGrid::cursorRow() const
{
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

int CountGrid::cursorColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() + 1 : 0;
}

// Targets outside the grid are clamped, so callers may pass row - 1 or column + 1 unchecked: with
// 7 day columns, column 8 becomes 7, which also keeps the cursor off the hidden time column. A
// grid without cells is left as it is.
void CountGrid::setCursorCell(int row, int column)
{
    if (!model() || dayColumns() == 0 || model()->rowCount() == 0)
        return;
    row = qBound(1, row, model()->rowCount());
    column = qBound(1, column, dayColumns());
    setCurrentIndex(model()->index(row - 1, column - 1));
}

CountGrid::Press CountGrid::pressOfKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's Enter carries the keypad modifier, which would otherwise match neither case
    // below. Ctrl held with Shift matches neither, and gives button 0.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool none = mods == Qt::NoModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? Press {1, 2} : none ? Press {1, 0} : Press {};
    case Qt::Key_Space:
        return none ? Press {1, 0} : Press {};
    case Qt::Key_Delete:
        return ctrl ? Press {2, 2} : none ? Press {2, 0} : Press {};
    case Qt::Key_F3:
        return ctrl ? Press {4, 2} : none ? Press {4, 0} : Press {};
    default:
        return {};
    }
}

void CountGrid::keyPressEvent(QKeyEvent *event)
{
    const Press press = pressOfKey(event->key(), event->modifiers());
    if (press.button != 0) {
        event->accept();
        if (!currentIndex().isValid())
            setCursorCell(1, 1);
        // Asked again because setCursorCell sets nothing on a grid without cells; the key is then
        // swallowed without a signal.
        if (currentIndex().isValid())
            emit cellPressed(press.button, press.shift, cursorRow(), cursorColumn());
        return;
    }
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Without a cursor both are 0 and count as 1, so a first Down goes to row 2.
    const int row = qMax(1, cursorRow());
    const int column = qMax(1, cursorColumn());
    switch (event->key()) {
    case Qt::Key_Up:
        setCursorCell(row - 1, column);
        break;
    case Qt::Key_Down:
        setCursorCell(row + 1, column);
        break;
    case Qt::Key_Left:
        setCursorCell(row, column - 1);
        break;
    case Qt::Key_Right:
        setCursorCell(row, column + 1);
        break;
    case Qt::Key_PageUp:
        // May go below 1, which the clamp mends: from row 3 with 10 rows a page, -7 becomes row 1.
        setCursorCell(row - m_pageRows, column);
        break;
    case Qt::Key_PageDown:
        setCursorCell(row + m_pageRows, column);
        break;
    case Qt::Key_Home:
        setCursorCell(row, 1);
        break;
    case Qt::Key_End:
        setCursorCell(row, dayColumns());
        break;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CountGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!hasFocus() || !currentIndex().isValid())
        return;
    // The cursor: a frame two pixels wide inside the cell, in the text colour so that it shows on every
    // cell colour.
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::WindowText), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outline: in a cell 40 pixels wide the outline runs from 1 to 38,
    // and the pen covers 0 to 39.
    painter.drawRect(visualRect(currentIndex()).adjusted(1, 1, -2, -2));
}

void CountGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (!currentIndex().isValid())
        setCursorCell(1, 1);
    viewport()->update();
}

void CountGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void CountGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Runs for every change of the current cell, by mouse, key or setCursorCell. The whole
    // viewport is repainted so that the frame disappears from the cell left behind.
    QTableView::currentChanged(current, previous);
    viewport()->update();
    if (current.isValid())
        emit cursorMoved(current.row() + 1, current.column() + 1);
}

} // namespace board
