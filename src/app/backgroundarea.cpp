// The area that holds every form, painting its background picture centred and scaled to fit.
#include "app/backgroundarea.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace app {

namespace {
// The picture's place is worked out from the current viewport size at each paint, so setPicture
// only stores the pixmap and requests an update.
const QColor Backdrop(0xe8, 0xf0, 0xf2);
}

BackgroundArea::BackgroundArea(QWidget *parent) : QMdiArea(parent)
{
    setBackground(Backdrop);
}

void BackgroundArea::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    viewport()->update();
}

QRect BackgroundArea::pictureRect(const QSize &picture, const QSize &viewport)
{
    if (picture.isEmpty() || viewport.isEmpty())
        return {};
    // A 400x200 picture in a 1000x600 viewport gives min(400, 200, 300) = 200, and fitting it into
    // that square yields 200x100.
    const int side = std::min({picture.width(), picture.height(), std::min(viewport.width(), viewport.height()) / 2});
    QSize size = picture.scaled(side, side, Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(QRect(QPoint(0, 0), viewport).center());
    return r;
}

void BackgroundArea::paintEvent(QPaintEvent *event)
{
    // The base class paints the backdrop first; drawn earlier, the picture would be covered.
    QMdiArea::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(m_picture.size(), viewport()->size()), m_picture);
}

} // namespace app
