// The grid pane of a board page: the grid of counts under its transparent overlay; the only pane that
// scrolls, taking the header and the time column along.
#include "board/mysbcontmain.h"

#include "board/boardgeometry.h"
#include "board/countgrid.h"
#include "board/countmodel.h"
#include "board/myshape.h"
#include "store/cursor.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

namespace board {

mysbcontmain::mysbcontmain(int page, store::Cursor &counts, store::Cursor &curmain, QWidget *form, QWidget *parent)
    : ScrollContainer(parent), m_page(page)
{
    int capacity = 0;
    if (curmain.recordCount() > 0) {
        curmain.goTop();
        capacity = curmain.value(QStringLiteral("maxpeoples")).toInt();
    }
    m_model = new CountModel(counts, capacity, this);

    m_grid = new CountGrid(clientArea());
    m_grid->setObjectName(QStringLiteral("mygrid"));
    m_grid->setModel(m_model);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setMinimumSectionSize(0);
    m_grid->verticalHeader()->setMinimumSectionSize(0);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(Geometry::RowPitch);

    // A section of the view's header includes its grid line: 39 pixels of cell and one of line.
    const int n = m_model->columnCount();
    const int r = m_model->rowCount();
    for (int k = 0; k + 1 < n; ++k)
        m_grid->horizontalHeader()->resizeSection(k, Geometry::ColumnPitch);
    if (n > 0)
        m_grid->horizontalHeader()->resizeSection(n - 1, 0);
    const int width = Geometry::ColumnPitch * qMax(0, n - 1);
    const int height = Geometry::RowPitch * r;
    m_grid->setGeometry(0, 0, width, height);

    m_shape = new myshape(form, clientArea());
    m_shape->setGeometry(0, 0, width, height);
    m_shape->raise();

    setScrollBarsBoth(true);
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Прокрутка по дням"));
    verticalScrollBar()->setAccessibleName(QStringLiteral("Прокрутка по времени"));
    setAutoRange(true);
    fitClientArea();
    // The pane takes the focus for its grid, and keeps the grid's cursor in view.
    setFocusProxy(m_grid);
    connect(m_grid, &CountGrid::cursorMoved, this, &mysbcontmain::showCell);
}

void mysbcontmain::showCell(int row, int column)
{
    const QRect cell(Geometry::ColumnPitch * (column - 1), Geometry::RowPitch * (row - 1), Geometry::ColumnPitch,
        Geometry::RowPitch);
    const QSize view = viewport()->size();
    auto follow = [](QScrollBar *bar, int start, int length, int visible) {
        if (start < bar->value())
            bar->setValue(start);
        else if (start + length > bar->value() + visible)
            bar->setValue(start + length - visible);
    };
    follow(horizontalScrollBar(), cell.left(), cell.width(), view.width());
    follow(verticalScrollBar(), cell.top(), cell.height(), view.height());
}

void mysbcontmain::resizeEvent(QResizeEvent *event)
{
    ScrollContainer::resizeEvent(event);
    m_grid->setPageRows(viewport()->height() / Geometry::RowPitch);
}

void mysbcontmain::scrolled(int direction)
{
    QWidget *page = parentWidget();
    if (!page)
        return;
    // Vertical codes move the time column, horizontal ones the header. A step of no known direction (a bar
    // sent to its end from its menu or by Home and End) may have moved either bar, so both follow.
    if (direction <= PageDown) {
        if (auto *time
            = page->findChild<ScrollContainer *>(QStringLiteral("time%1").arg(m_page), Qt::FindDirectChildrenOnly))
            time->setClientTop(clientTop());
    }
    if (direction >= LineLeft || direction == Other) {
        if (auto *dates
            = page->findChild<ScrollContainer *>(QStringLiteral("dates%1").arg(m_page), Qt::FindDirectChildrenOnly))
            dates->setClientLeft(clientLeft());
    }
}

} // namespace board
