// The day picker `calendar`: a month calendar that, when closed, writes the day selected where the opener
// asked: a field of a current row, a variable as a date-time at 23:59:00, a variable as a day.
#pragma once

#include "forms/binding.h"
#include "forms/calendardialog.h"
#include "forms/datesource.h"

namespace forms {

class calendar : public CalendarDialog
{
    Q_OBJECT
public:
    // The source, when given, becomes `myd_init`; the calendar opens on its day.
    explicit calendar(const DateSource &init = {}, QWidget *parent = nullptr);

    DateSource myd_init; // the first day: a date or the text of one
    Binding<QDate> myd_column; // a field of a current row that receives the day
    Binding<QDate> myd_var; // a variable that receives the day
    Binding<QDateTime> mydt_var; // a variable that receives the day at 23:59:00

protected:
    void writeResults() override;
};

} // namespace forms
