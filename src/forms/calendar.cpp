// The day picker `calendar`: opens on the day of its source and writes the selected day when it closes.
#include "forms/calendar.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace forms {

calendar::calendar(const DateSource &init, QWidget *parent) : CalendarDialog(parent), myd_init(init)
{
    setObjectName(QStringLiteral("calendar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(monthCalendar());
    if (!myd_init.isEmpty())
        showDay(myd_init.toDate());
}

void calendar::writeResults()
{
    const QDate day = selectedDay();
    const QDateTime endOfDay(day, QTime(23, 59, 0));
    myd_column.write(day);
    mydt_var.write(endOfDay);
    myd_var.write(day);
}

} // namespace forms
