// The day and time picker `timecalendar`: opening on a date-time, the three spinners, and the results.
#include "forms/timecalendar.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace forms {

namespace {

// The box starts at 0, which is what shows when no start time is given.
QSpinBox *twoDigits(QWidget *parent, const QString &name, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, maximum); // the same limits for typing and for the arrows
    box->setAlignment(Qt::AlignRight);
    box->setMinimumWidth(56);
    return box;
}

} // namespace

// `mydt_init` is read only here, so assigning it after construction does not move the calendar or
// the spinners.
timecalendar::timecalendar(const DateSource &init, QWidget *parent) : CalendarDialog(parent), mydt_init(init)
{
    setObjectName(QStringLiteral("timecalendar"));
    // With limits of 23, 59 and 59 the three values form a valid QTime whatever is entered.
    spnHours = twoDigits(this, QStringLiteral("spnHours"), 23);
    spnMinutes = twoDigits(this, QStringLiteral("spnMinutes"), 59);
    spnSeconds = twoDigits(this, QStringLiteral("spnSeconds"), 59);
    spnHours->setAccessibleName(QStringLiteral("Часы"));
    spnMinutes->setAccessibleName(QStringLiteral("Минуты"));
    spnSeconds->setAccessibleName(QStringLiteral("Секунды"));

    auto *times = new QFormLayout;
    times->addRow(new QLabel(QStringLiteral("Часы:"), this), spnHours);
    times->addRow(new QLabel(QStringLiteral("Минуты:"), this), spnMinutes);
    times->addRow(new QLabel(QStringLiteral("Секунды:"), this), spnSeconds);
    auto *side = new QVBoxLayout;
    side->addLayout(times);
    side->addStretch();

    // Constructed on the dialog, this becomes its layout; the nested layouts, made without a
    // parent, are owned by it once added.
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(monthCalendar());
    layout->addLayout(side);

    // An empty source or one that gives no valid date-time leaves the calendar on its own day and
    // the time at 0:0:0.
    if (!mydt_init.isEmpty()) {
        const QDateTime start = mydt_init.toDateTime();
        if (start.isValid()) {
            showDay(start.date());
            spnHours->setValue(start.time().hour());
            spnMinutes->setValue(start.time().minute());
            spnSeconds->setValue(start.time().second());
        }
    }
}

// Whole seconds only: a start of 14:05:09.500 comes back as 14:05:09.
QDateTime timecalendar::chosenDateTime() const
{
    return QDateTime(selectedDay(), QTime(spnHours->value(), spnMinutes->value(), spnSeconds->value()));
}

// The width of 2 pads with blanks, not zeros: 9, 5 and 0 give " 9: 5: 0", and 14, 30 and 5 give
// "14:30: 5".
QString timecalendar::timeText(int hours, int minutes, int seconds)
{
    return QStringLiteral("%1:%2:%3").arg(hours, 2).arg(minutes, 2).arg(seconds, 2);
}

QString timecalendar::timeText() const
{
    return timeText(spnHours->value(), spnMinutes->value(), spnSeconds->value());
}

void timecalendar::writeResults()
{
    // What the spinners hold as typed, even when the box being typed in was not left.
    for (QSpinBox *box : {spnHours, spnMinutes, spnSeconds})
        box->interpretText();
    // Taken after the typed text is interpreted, and once, so that the date-time and the day come
    // from the same value.
    const QDateTime chosen = chosenDateTime();
    mydt_column.write(chosen);
    mydt_var.write(chosen);
    myd_var.write(chosen.date());
    myt_var.write(timeText());
    // Runs after all four writes, so the action can already read the results; the test is needed
    // because calling an empty std::function throws.
    if (actionwithexit)
        actionwithexit();
}

} // namespace forms
