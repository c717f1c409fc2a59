// The routine `reports`: the doctor's monthly procedure report, for the doctor and the month chosen in the
// doctor dialog and the period dialog, filled into the spreadsheet template and left open in front of the user.
#pragma once

#include <QDate>
#include <QString>

namespace store {
class Database;
}

namespace forms {

// The routine's own values, which the dialogs set; a dialog closed without a choice leaves its value.
struct ReportChoice
{
    qint64 doctorcode = 1;
    int period = 201210; // year * 100 + month
};

// The doctor dialog `frmselectdoctor`, then the period dialog `dates` with "period" (its calendar on `today`),
// each modal, over the values they start with.
ReportChoice chooseReport(store::Database &database, const QDate &today);

// What the user is told when the doctor has no patient to report in the month: "За октябрь 2012 г. у врача
// Алексеева А. А. нет пациентов для отчета."
QString nothingToReportText(store::Database &database, const ReportChoice &choice);

// No argument, no result. A missing or broken spreadsheet application is said first, before anything is
// asked; then the dialogs and the report, with a progress window while the application starts. With no
// patient to report no workbook is made and the user is told so; a failure of the spreadsheet application
// goes to the error handler as store::Error.
void reports();

} // namespace forms
