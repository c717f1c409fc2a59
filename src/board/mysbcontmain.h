// The grid pane of a board page: the grid of counts under its transparent overlay; the only pane that
// scrolls, taking the header and the time column along.
#pragma once

#include "board/countgrid.h"
#include "board/scrollcontainer.h"

namespace store {
class Cursor;
}

namespace board {

class CountModel;
class myshape;

class mysbcontmain : public ScrollContainer
{
    Q_OBJECT
public:
    // page: the number of the page being built; counts: `curmainx<page>`; curmain: the page's count query,
    // whose first row gives the capacity; form: the widget in whose coordinates clicks are reported.
    mysbcontmain(int page, store::Cursor &counts, store::Cursor &curmain, QWidget *form, QWidget *parent);

    int pageNumber() const { return m_page; }
    CountGrid *grid() const { return m_grid; }
    CountModel *model() const { return m_model; }
    myshape *shape() const { return m_shape; }

    // Scrolls so that the cell (1-based) shows whole.
    void showCell(int row, int column);

protected:
    void scrolled(int direction) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_page;
    CountGrid *m_grid;
    CountModel *m_model;
    myshape *m_shape;
};

} // namespace board
