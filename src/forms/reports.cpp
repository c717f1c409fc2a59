// The routine `reports`: the spreadsheet application checked, its two dialogs, then the report written by the
// reports layer, or the user told that there is nothing to report.
#include "forms/reports.h"

#include "clinic/globals.h"
#include "forms/dates.h"
#include "forms/frmselectdoctor.h"
#include "forms/officestart.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "reports/monthreport.h"
#include "store/datasession.h"
#include "store/error.h"

#include <QLocale>

namespace forms {

// Each dialog writes through a binding straight into a field of the local `choice`, so both must
// have closed before it is returned; a field that no dialog writes keeps its initial value.
ReportChoice chooseReport(store::Database &database, const QDate &today)
{
    ReportChoice choice;
    {
        // The inner block destroys the doctor dialog before the period dialog is built.
        frmselectdoctor doctor(database, Binding<qint64>::variable(choice.doctorcode));
        doctor.openModal();
    }
    dates month(QStringLiteral("period"), nullptr, today);
    // Bound before the dialog opens, as the chosen month reaches `choice` only through this
    // binding.
    month.period = Binding<int>::variable(choice.period);
    month.openModal();
    return choice;
}

QString nothingToReportText(store::Database &database, const ReportChoice &choice)
{
    // Period 201210 gives "октябрь 2012 г."; a period that yields no valid date is shown as its
    // bare digits.
    const QDate first = reports::periodFirstDay(choice.period);
    const QString month = first.isValid()
        ? QStringLiteral("%1 %2 г.")
              .arg(QLocale(QLocale::Russian).standaloneMonthName(first.month()).toLower())
              .arg(first.year())
        : QString::number(choice.period);
    QString doctor;
    {
        // The session lives only for this lookup; the name is kept outside the block.
        store::DataSession session(database, QStringLiteral("reports"));
        doctor = reports::reportDoctorName(session, choice.doctorcode);
    }
    // Without a name the code stands in: for code 7 the message reads "у врача с кодом 7".
    if (doctor.isEmpty())
        doctor = QStringLiteral("с кодом %1").arg(choice.doctorcode);
    // Both values go in with one call, so a percent sign inside the doctor's name is not taken for
    // a placeholder.
    return QStringLiteral("За %1 у врача %2 нет пациентов для отчета.").arg(month, doctor);
}

void reports()
{
    store::Database *database = framework::app().database;
    if (!database)
        throw store::Error(store::GeneralFailure, QStringLiteral("База данных не открыта."), QStringLiteral("reports"));
    // Without the spreadsheet application the report cannot be made: said before anything is asked.
    if (!officeReady(QStringLiteral("Для отчета"), QStringLiteral("reports")))
        return;
    const ReportChoice choice = chooseReport(*database, clinic::globals().today);
    // Created only after both dialogs have closed, and destroyed when the routine ends, also when
    // the report throws.
    const OfficeStartProgress progress;
    if (reports::makeMonthReport(*database, choice.doctorcode, choice.period)
        == reports::ReportOutcome::NothingToReport)
        framework::prompter().ask(nothingToReportText(*database, choice), QStringLiteral("Внимание!"),
            framework::Buttons::Ok, framework::Icon::Information);
}

} // namespace forms
