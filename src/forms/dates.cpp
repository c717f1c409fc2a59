// The month dialog `dates`: the calendars of each mode, a day always selected, and "ОК" by the mode.
#include "forms/dates.h"

#include "framework/dialogrunner.h"
#include "framework/errlog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

namespace {

constexpr int kMonthOnlyHeight = 25; // only the top of the calendar, where month and year are chosen

QCalendarWidget *monthCalendar(QWidget *parent, const QString &name, const QDate &today)
{
    auto *c = new QCalendarWidget(parent);
    c->setObjectName(name);
    c->setFirstDayOfWeek(Qt::Monday);
    c->setGridVisible(true);
    c->setSelectedDate(today);
    c->setCurrentPage(today.year(), today.month());
    return c;
}

// Only the top bar, where month and year are chosen, shows; the days below it give it their room.
void monthOnly(QCalendarWidget *calendar)
{
    calendar->setFixedHeight(kMonthOnlyHeight);
    if (auto *days = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview")))
        days->hide();
}

} // namespace

dates::dates(const QString &mode, QWidget *parent, const QDate &today) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("dates"));
    calendar1 = monthCalendar(this, QStringLiteral("calendar1"), today);
    calendar2 = monthCalendar(this, QStringLiteral("calendar2"), today);
    cmdOk = new QPushButton(QStringLiteral("ОК"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);

    for (QCalendarWidget *c : {calendar1, calendar2})
        connect(c, &QCalendarWidget::currentPageChanged, this,
            [this, c](int year, int month) { keepSelected(c, year, month); });
    connect(
        cmdOk, &QPushButton::clicked, this, framework::guarded(QStringLiteral("dates.cmdOk.Click"), this, &dates::ok));

    auto *calendars = new QHBoxLayout;
    calendars->addWidget(calendar1, 0, Qt::AlignTop);
    calendars->addWidget(calendar2, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(calendars);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (mode == QLatin1String("period")) {
        monthOnly(calendar1);
        calendar2->hide();
        setWindowTitle(QStringLiteral("Введите период"));
    } else if (mode == QLatin1String("periods")) {
        monthOnly(calendar1);
        monthOnly(calendar2);
        setWindowTitle(QStringLiteral("Введите начальный и конечный периоды"));
    } else if (mode == QLatin1String("mydate")) {
        calendar2->hide();
        setWindowTitle(QStringLiteral("Введите, на какую дату выдать информацию"));
    }
}

int dates::monthNumber(const QDate &day)
{
    return day.year() * 100 + day.month();
}

int dates::openModal()
{
    setWindowModality(Qt::ApplicationModal);
    return framework::DialogRunner::run(*this);
}

void dates::keepSelected(QCalendarWidget *calendar, int year, int month)
{
    // Another month shown: the same day of it becomes the selected one, so that a day is never missing.
    const QDate was = calendar->selectedDate();
    const int day = std::min(was.isValid() ? was.day() : 1, QDate(year, month, 1).daysInMonth());
    const QDate now(year, month, day);
    if (now != was)
        calendar->setSelectedDate(now);
}

void dates::ok()
{
    if (m_mode == QLatin1String("period")) {
        period.write(monthNumber(calendar1->selectedDate()));
    } else if (m_mode == QLatin1String("periods")) {
        period0.write(monthNumber(calendar1->selectedDate()));
        period1.write(monthNumber(calendar2->selectedDate()));
    } else if (m_mode == QLatin1String("mydate")) {
        mydate.write(calendar1->selectedDate());
    }
    accept();
}

} // namespace forms
