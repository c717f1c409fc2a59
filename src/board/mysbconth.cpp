// The date header of a board page: two lines of labels per day, the day of the month and the weekday.
#include "board/mysbconth.h"

#include "board/boardgeometry.h"
#include "board/countmodel.h"
#include "clinic/globals.h"
#include "clinic/timerules.h"
#include "store/cursor.h"

#include <QFontMetrics>
#include <QLabel>

namespace board {

namespace {

// The label font at size 8, bold, narrowed until every caption fits its column: "|22 ДЕК" is wider than a
// column in the normal width. Condensed faces are used where the system has them; Qt stretches the glyphs
// where it has not.
QFont fittingFont(QFont font, const QStringList &captions)
{
    for (int stretch :
        {int(QFont::Unstretched), int(QFont::SemiCondensed), int(QFont::Condensed), int(QFont::ExtraCondensed)}) {
        font.setStretch(stretch);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (const QString &caption : captions)
            fits = fits && metrics.horizontalAdvance(caption) <= Geometry::ColumnPitch - 1;
        if (fits)
            break;
    }
    return font;
}

} // namespace

mysbconth::mysbconth(store::Cursor &mydates, QWidget *parent) : ScrollContainer(parent)
{
    const clinic::Globals &g = clinic::globals();
    QFont font = this->font();
    font.setPointSize(8);
    font.setBold(true);
    // Labels inside the client area take the view area's background role, whose text role is Text rather
    // than WindowText: both are set so that the colour shows whichever role draws the caption.
    QPalette black = palette();
    QPalette red = palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        black.setColor(role, Qt::black);
        red.setColor(role, QColor(255, 0, 0));
    }

    const int dateField = mydates.fieldIndex(QStringLiteral("mydate"));
    QStringList captions;
    for (mydates.goTop(); !mydates.eof(); mydates.skip()) {
        const QDate day = mydates.value(dateField).toDate();
        captions << QStringLiteral("|%1 %2").arg(day.day()).arg(g.months.value(day.month() - 1));
    }
    font = fittingFont(font, captions);

    int j = 0;
    mydates.goTop();
    while (!mydates.eof()) {
        const QDate day = mydates.value(dateField).toDate();
        const QString code = clinic::dayCode(day);
        const QString digits = code.mid(1);

        auto *date = new QLabel(clientArea());
        date->setObjectName(code);
        date->setText(QStringLiteral("|%1 %2").arg(day.day()).arg(g.months.value(day.month() - 1)));
        // Heard as a date, not as its drawing: "2 февраля 2012" for "|2 ФЕВ", "четверг" for "|ЧТ".
        date->setAccessibleName(CountModel::spokenDay(day));
        date->setProperty("Tag", digits);
        date->setFont(font);
        date->setPalette(black);
        date->setAutoFillBackground(true);
        date->adjustSize();
        date->move(Geometry::ColumnPitch * j, Geometry::HeaderDateTop);

        const QString weekday = g.weekdays.value(day.dayOfWeek() - 1);
        auto *week = new QLabel(clientArea());
        week->setObjectName(QStringLiteral("d_") + digits);
        week->setText(QLatin1Char('|') + weekday);
        week->setAccessibleName(CountModel::spokenWeekday(day));
        week->setProperty("Tag", digits);
        week->setFont(font);
        week->setPalette(weekday == QStringLiteral("ВС") ? red : black);
        week->setAutoFillBackground(true);
        week->adjustSize();
        week->move(Geometry::ColumnPitch * j, Geometry::HeaderWeekdayTop);

        ++j;
        mydates.skip();
    }
    setScrollBarsBoth(false);
    setAutoRange(false);
    fitClientArea();
}

} // namespace board
