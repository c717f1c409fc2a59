// The routine `reports`: its two dialogs, then the report written by the reports layer.
#include "forms/reports.h"

#include "clinic/globals.h"
#include "forms/dates.h"
#include "forms/frmselectdoctor.h"
#include "framework/appcontext.h"
#include "reports/monthreport.h"
#include "store/error.h"

namespace forms {

ReportChoice chooseReport(store::Database &database, const QDate &today)
{
    ReportChoice choice;
    {
        frmselectdoctor doctor(database, Binding<qint64>::variable(choice.doctorcode));
        doctor.openModal();
    }
    dates month(QStringLiteral("period"), nullptr, today);
    month.period = Binding<int>::variable(choice.period);
    month.openModal();
    return choice;
}

void reports()
{
    store::Database *database = framework::app().database;
    if (!database)
        throw store::Error(store::GeneralFailure, QStringLiteral("База данных не открыта."), QStringLiteral("reports"));
    const ReportChoice choice = chooseReport(*database, clinic::globals().today);
    reports::monthReport(*database, choice.doctorcode, choice.period);
}

} // namespace forms
