// The time column of a board page: one label per slot time of the page.
#include "board/mysbcontv.h"

#include "board/boardgeometry.h"
#include "store/cursor.h"

#include <QLabel>

namespace board {

// Walks the cursor once from its first row and places a label for each row inside the client area,
// then sizes that area around them. With the automatic range off both bar ranges stay 0, so the
// column has no scrolling of its own.
mysbcontv::mysbcontv(store::Cursor &mytime, QWidget *parent) : ScrollContainer(parent)
{
    QFont font = this->font();
    font.setBold(true);
    const int field = mytime.fieldIndex(QStringLiteral("begintime"));
    int j = 0;
    mytime.goTop();
    while (!mytime.eof()) {
        const QString time = mytime.value(field).toString();
        auto *label = new QLabel(clientArea());
        label->setObjectName(QLatin1Char('t') + QString(time).replace(QLatin1Char(':'), QLatin1Char('_')));
        label->setText(time);
        label->setProperty("Tag", time);
        label->setFont(font);
        label->adjustSize();
        // Counted from 0, so the third label stands at 2 * RowPitch.
        label->move(0, Geometry::RowPitch * j);
        ++j;
        mytime.skip();
    }
    setScrollBarsBoth(false);
    setAutoRange(false);
    fitClientArea();
}

} // namespace board
