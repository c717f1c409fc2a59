// The grid pane of a board page: the grid of counts under its transparent overlay; the only pane that
// scrolls, taking the header and the time column along.
#include "board/mysbcontmain.h"

#include "board/boardgeometry.h"
#include "board/countmodel.h"
#include "board/myshape.h"
#include "store/cursor.h"

#include <QHeaderView>
#include <QTableView>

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

    m_grid = new QTableView(clientArea());
    m_grid->setObjectName(QStringLiteral("mygrid"));
    m_grid->setModel(m_model);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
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
    setAutoRange(true);
    fitClientArea();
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
