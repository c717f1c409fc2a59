// A scrollable container: a view area with a client area inside that scrolling moves, optional scroll bars,
// an automatic range, and a scroll handler told a direction code after every step.
#include "board/scrollcontainer.h"

#include <QEvent>
#include <QScrollBar>

namespace board {

ScrollContainer::ScrollContainer(QWidget *parent) : QAbstractScrollArea(parent), m_client(new QWidget(viewport()))
{
    setFrameShape(QFrame::NoFrame);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->move(0, 0);
    setScrollBarsBoth(false);
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const bool vertical = bar == verticalScrollBar();
        bar->setSingleStep(LineStep);
        connect(bar, &QScrollBar::actionTriggered, this, [this, vertical](int action) { barAction(vertical, action); });
        connect(bar, &QScrollBar::valueChanged, this, [this, vertical](int value) { barMoved(vertical, value); });
    }
}

void ScrollContainer::setScrollBarsBoth(bool both)
{
    const Qt::ScrollBarPolicy policy = both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

void ScrollContainer::setAutoRange(bool on)
{
    m_autoRange = on;
    updateRanges();
}

void ScrollContainer::fitClientArea()
{
    const QRect extent = m_client->childrenRect();
    m_client->resize(qMax(0, extent.right() + 1), qMax(0, extent.bottom() + 1));
    updateRanges();
}

int ScrollContainer::clientLeft() const
{
    return m_client->x();
}

int ScrollContainer::clientTop() const
{
    return m_client->y();
}

void ScrollContainer::setClientLeft(int left)
{
    m_client->move(left, m_client->y());
}

void ScrollContainer::setClientTop(int top)
{
    m_client->move(m_client->x(), top);
}

void ScrollContainer::scrollStep(Direction direction)
{
    const bool vertical = direction >= LineUp && direction <= PageDown;
    QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    static const QAbstractSlider::SliderAction actions[] = {QAbstractSlider::SliderSingleStepSub,
        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepSub, QAbstractSlider::SliderPageStepAdd};
    if (direction < LineUp || direction > PageRight)
        return;
    bar->triggerAction(actions[direction % 4]);
}

void ScrollContainer::scrolled(int)
{
}

void ScrollContainer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void ScrollContainer::scrollContentsBy(int, int)
{
    // Positions are applied in barMoved(), where the direction code is known.
}

bool ScrollContainer::viewportEvent(QEvent *event)
{
    // The client area keeps the size it was given; the viewport's layout requests do not resize it.
    if (event->type() == QEvent::LayoutRequest)
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

void ScrollContainer::updateRanges()
{
    const QSize view = viewport()->size();
    const int rangeX = m_autoRange ? qMax(0, m_client->width() - view.width()) : 0;
    const int rangeY = m_autoRange ? qMax(0, m_client->height() - view.height()) : 0;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    // A page step is the bar's length cut down to a whole number of line steps.
    h->setPageStep(qMax(LineStep, view.width() / LineStep * LineStep));
    v->setPageStep(qMax(LineStep, view.height() / LineStep * LineStep));
    h->setRange(0, rangeX);
    v->setRange(0, rangeY);
}

void ScrollContainer::barAction(bool vertical, int action)
{
    int code = Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = vertical ? LineUp : LineLeft;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = vertical ? LineDown : LineRight;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = vertical ? PageUp : PageLeft;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = vertical ? PageDown : PageRight;
        break;
    case QAbstractSlider::SliderMove: {
        // Dragging the thumb or turning the wheel: a line code for the way it moved.
        QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        const bool forward = bar->sliderPosition() >= (vertical ? m_lastV : m_lastH);
        code = vertical ? (forward ? LineDown : LineUp) : (forward ? LineRight : LineLeft);
        break;
    }
    default:
        code = Other;
    }
    m_pendingCode = code;
    m_actionPending = true;
}

void ScrollContainer::barMoved(bool vertical, int value)
{
    int code = m_pendingCode;
    if (!m_actionPending) {
        // A position set from code moves like a drag of the thumb.
        const bool forward = value >= (vertical ? m_lastV : m_lastH);
        code = vertical ? (forward ? LineDown : LineUp) : (forward ? LineRight : LineLeft);
    }
    m_actionPending = false;
    m_pendingCode = Other;
    if (vertical) {
        m_lastV = value;
        setClientTop(-value);
    } else {
        m_lastH = value;
        setClientLeft(-value);
    }
    scrolled(code);
}

} // namespace board
