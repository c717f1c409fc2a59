// The day and time picker `timecalendar`: a month calendar and spinners of hours, minutes and seconds;
// when closed it writes the date-time, the day and the time text where the opener asked, then runs the
// opener's closing action.
#pragma once

#include "forms/binding.h"
#include "forms/calendardialog.h"
#include "forms/datesource.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QSpinBox;

namespace forms {

class timecalendar : public CalendarDialog
{
    Q_OBJECT
public:
    // The source, when given, becomes `mydt_init`; the dialog opens on its day and time.
    explicit timecalendar(const DateSource &init = {}, QWidget *parent = nullptr);

    DateSource mydt_init; // a date-time or its text, day.month.year hours:minutes:seconds
    Binding<QDateTime> mydt_column; // a field of a current row that receives the date-time
    Binding<QDateTime> mydt_var; // a variable that receives the date-time
    Binding<QDate> myd_var; // a variable that receives the day
    Binding<QString> myt_var; // a variable that receives the time text
    std::function<void()> actionwithexit; // run last when the dialog closes

    QSpinBox *spnHours;
    QSpinBox *spnMinutes;
    QSpinBox *spnSeconds;

    // What the calendar and the spinners show.
    QDateTime chosenDateTime() const;
    // Hours, minutes and seconds each right-aligned in two characters, a blank before a single digit.
    QString timeText() const;
    static QString timeText(int hours, int minutes, int seconds);

protected:
    void writeResults() override;
};

} // namespace forms
