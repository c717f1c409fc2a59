// CalendarDialog: what `calendar` and `timecalendar` share: a month calendar, the opening steps that
// every opener goes through, and closing without a cancel, which always hands over what is shown.
#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace forms {

class CalendarDialog : public QDialog
{
    Q_OBJECT
public:
    QCalendarWidget *monthCalendar() const { return m_calendar; }
    // The calendar's year, month and day.
    QDate selectedDay() const;
    // The user chose a day since the dialog was set to its first one: clicked or activated a day, or moved
    // the selection with the keys. Closing at once, or after only turning the months, leaves it false.
    bool dayChosen() const { return m_dayChosen; }

    // The opener's steps once the dialog exists and its results are set: week from Monday, the caller's
    // background, centred with a fixed border and the caption "Календарь"; then shown modally, and the
    // caller redrawn when it has closed.
    void openFrom(QWidget *caller);

protected:
    explicit CalendarDialog(QWidget *parent);
    // Sets the calendar to the day and refreshes it; that is no choice of the user's.
    void showDay(const QDate &day);
    // Writes the results where the opener asked; runs once, however the dialog closes.
    virtual void writeResults() = 0;
    void done(int result) override;

private:
    QCalendarWidget *m_calendar;
    bool m_written = false;
    bool m_dayChosen = false;
};

} // namespace forms
