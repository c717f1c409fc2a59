// Drawing the toolbar's own icons.
#include "framework/toolbaricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace framework {

namespace {

// Supplies an icon for each kind of toolbar button, either from the current Qt style or drawn by
// hand. The drawing functions each start from this canvas and paint back to front, so later shapes
// cover earlier ones. ToolbarIcons::icon chooses between the two sources.
QPixmap canvas()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    return p;
}

QIcon printer()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(60, 60, 60), 1.5));
    g.setBrush(Qt::white);
    // The paper's lower edge reaches y = 13 and the body starts at y = 12, so the body hides the
    // edge and the sheet seems to go in.
    g.drawRect(9, 3, 14, 10); // paper fed in
    g.setBrush(QColor(120, 120, 130));
    g.drawRoundedRect(3, 12, 26, 12, 2, 2); // body
    g.setBrush(Qt::white);
    g.drawRect(8, 20, 16, 9); // paper out
    g.setPen(QPen(QColor(90, 90, 90), 1));
    g.drawLine(11, 23, 21, 23);
    g.drawLine(11, 26, 19, 26);
    // The small lamp is drawn without an outline, which would cover most of its 3 pixels.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(80, 200, 80));
    g.drawEllipse(24, 15, 3, 3);
    return QIcon(p);
}

QIcon pencil()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre and the axes turned by 45 degrees, the pencil can be drawn
    // upright in simple coordinates. The tip at (0, 13) lands near (7, 25) on the canvas, so it
    // points to the lower left.
    g.translate(16, 16);
    g.rotate(45);
    g.setPen(QPen(QColor(60, 60, 60), 1.2));
    g.setBrush(QColor(240, 190, 60));
    g.drawRect(QRectF(-3.5, -13, 7, 19));
    g.setBrush(QColor(230, 120, 130));
    g.drawRect(QRectF(-3.5, -15, 7, 3));
    QPainterPath tip;
    tip.moveTo(-3.5, 6);
    tip.lineTo(3.5, 6);
    tip.lineTo(0, 13);
    tip.closeSubpath();
    g.setBrush(QColor(245, 225, 190));
    g.drawPath(tip);
    return QIcon(p);
}

QIcon magnifier()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(50, 50, 50), 3));
    g.setBrush(QColor(200, 230, 255));
    g.drawEllipse(QPointF(13, 13), 8, 8);
    g.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 8.5 from the lens centre, inside the 3 wide ring around radius 8, so
    // the two join without a gap.
    g.drawLine(QPointF(19, 19), QPointF(28, 28));
    return QIcon(p);
}

// A sheet with a green plus: in full colour, so that the enabled button does not look disabled.
QIcon newRecord()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(5, 2);
    sheet.lineTo(19, 2);
    sheet.lineTo(26, 9);
    sheet.lineTo(26, 30);
    sheet.lineTo(5, 30);
    sheet.closeSubpath();
    g.setPen(QPen(QColor(60, 60, 60), 1.5));
    g.setBrush(Qt::white);
    g.drawPath(sheet);
    g.setBrush(QColor(215, 215, 215));
    // The triangle fills the cut corner of the sheet and looks like a folded edge.
    g.drawPolygon(QPolygonF({QPointF(19, 2), QPointF(19, 9), QPointF(26, 9)}));
    g.setPen(QPen(QColor(25, 130, 40), 1));
    g.setBrush(QColor(40, 170, 60));
    g.drawEllipse(QPointF(21, 23), 8.5, 8.5);
    g.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Each arm reaches 5 from the disc's centre plus 1.5 for the round cap, which stays within its
    // radius of 8.5.
    g.drawLine(QPointF(21, 18), QPointF(21, 28));
    g.drawLine(QPointF(16, 23), QPointF(26, 23));
    return QIcon(p);
}

} // namespace

QIcon ToolbarIcons::icon(Kind kind, const QStyle *style)
{
    // The switch has no default, so a compiler can warn when a new Kind is left out. A number
    // outside the enum, cast to Kind, falls through to the empty icon.
    switch (kind) {
    case Top:
        return style->standardIcon(QStyle::SP_MediaSkipBackward);
    case Prev:
        return style->standardIcon(QStyle::SP_MediaSeekBackward);
    case Next:
        return style->standardIcon(QStyle::SP_MediaSeekForward);
    case End:
        return style->standardIcon(QStyle::SP_MediaSkipForward);
    case Find:
        return magnifier();
    case Print:
        return printer();
    case New:
        return newRecord();
    case Save:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    case Edit:
        return pencil();
    case Undo:
        return style->standardIcon(QStyle::SP_ArrowBack);
    case Delete:
        return style->standardIcon(QStyle::SP_TrashIcon);
    case Exit:
        return style->standardIcon(QStyle::SP_DialogCloseButton);
    }
    return {};
}

} // namespace framework
