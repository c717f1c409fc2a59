// The routine `reports`: the doctor's monthly procedure report, for the doctor and the month chosen in the
// doctor dialog and the period dialog, filled into the spreadsheet template and left open in front of the user.
#pragma once

#include <QDate>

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

// No argument, no result: the dialogs, then the report. With no patient to report nothing opens and nothing
// is said; a failure of the spreadsheet application goes to the error handler as store::Error.
void reports();

} // namespace forms
