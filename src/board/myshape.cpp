// The transparent overlay over a page's grid: it takes every mouse press on the grid.
#include "board/myshape.h"

#include <QMouseEvent>

namespace board {

// Turns a press on the overlay into the mousedown signal: the button and the modifier keys become
// small integer codes, and the position is mapped into the coordinates of m_form.
myshape::myshape(QWidget *form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("myshape"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

int myshape::buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int myshape::shiftCode(Qt::KeyboardModifiers modifiers)
{
    // Each key has its own bit, so Shift with Ctrl gives 3 and all three keys give 7.
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code += 1;
    if (modifiers & Qt::ControlModifier)
        code += 2;
    if (modifiers & Qt::AltModifier)
        code += 4;
    return code;
}

void myshape::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // mapTo requires m_form to be an ancestor of this widget; without a form the overlay's own
    // coordinates are reported.
    const QPoint at = m_form ? mapTo(m_form, event->position().toPoint()) : event->position().toPoint();
    emit mousedown(buttonCode(event->button()), shiftCode(event->modifiers()), at.x(), at.y());
}

} // namespace board
