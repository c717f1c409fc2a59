// The transparent overlay over a page's grid: it takes every mouse press on the grid.
#pragma once

#include <QWidget>

namespace board {

class myshape : public QWidget
{
    Q_OBJECT
public:
    // form: the widget whose coordinates the press is reported in.
    myshape(QWidget *form, QWidget *parent);

    // Buttons: 1 left, 2 right, 4 middle; shift state: 1 Shift, 2 Ctrl, 4 Alt, added together.
    static int buttonCode(Qt::MouseButton button);
    static int shiftCode(Qt::KeyboardModifiers modifiers);

signals:
    void mousedown(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_form;
};

} // namespace board
