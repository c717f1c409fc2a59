// The doctor's monthly procedure report: gathered from the report rows and their pivot, then written cell by
// cell into the template's workbook.
#include "reports/monthreport.h"

#include "clinic/data/clinicdata.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"
#include "reports/spreadsheet.h"
#include "reports/templatepath.h"
#include "store/datasession.h"
#include "store/error.h"

#include <QHash>
#include <QSet>

namespace reports {

namespace {

const QString kRowsAlias = QStringLiteral("curreport");
const QString kPivotAlias = QStringLiteral("curreportx");

// The pivot's column of a procedure: the text after the first "_" is the procedure's code.
QString procedureColumn(const QVariant &code)
{
    // codeOfColumn reads this name back, so the two must change together: code 12 gives "p_12",
    // and the text after the first "_" gives 12 again.
    return QStringLiteral("p_%1").arg(code.toLongLong());
}

qint64 codeOfColumn(const QString &name)
{
    return name.mid(name.indexOf(QLatin1Char('_')) + 1).toLongLong();
}

// Header cells of the template's sheet, as (row, column).
constexpr int kHeaderRow = 3;
constexpr int kDoctorColumn = 1;
constexpr int kMonthColumn = 7;
constexpr int kEndingsColumn = 12;
constexpr int kCaptionRow = 5; // the procedures' names, over their columns
constexpr int kFirstCountColumn = 5; // the first procedure's column; before it number, name, voucher, end

// As the register holds it, with its blanks.
QString storedDoctorName(store::DataSession &session, qint64 doctorcode)
{
    // Opened under an alias of its own and closed again before returning, so it doesn't clash with
    // the report's two cursors. An unknown code gives an empty name.
    store::Cursor &doctors = session.open(clinic::table::doctors, QStringLiteral("curreportdoctor"));
    const int codeField = doctors.fieldIndex(QStringLiteral("code"));
    const int nameField = doctors.fieldIndex(QStringLiteral("name"));
    QString name;
    for (const QVariantList &doctor : doctors.visibleRows()) {
        if (doctor.at(codeField).toLongLong() == doctorcode) {
            name = doctor.at(nameField).toString();
            break;
        }
    }
    session.close(doctors.alias());
    return name;
}

} // namespace

QString reportDoctorName(store::DataSession &session, qint64 doctorcode)
{
    return storedDoctorName(session, doctorcode).trimmed();
}

// A period is year * 100 + month: 202403 splits into 2024 and 3 and gives 1 March 2024. A month
// part outside 1 to 12 gives an invalid date, which gatherMonthReport turns into no report.
QDate periodFirstDay(int period)
{
    return QDate(period / 100, period % 100, 1);
}

QDate periodLastDay(int period)
{
    return clinic::last_day(period % 100, period / 100);
}

std::optional<MonthReport> gatherMonthReport(store::DataSession &session, qint64 doctorcode, int period)
{
    const int month = period % 100;
    const int year = period / 100;
    const QDate first = periodFirstDay(period);
    const QDate last = periodLastDay(period);
    if (!first.isValid() || !last.isValid())
        return std::nullopt;

    namespace f = clinic::reportfield;
    store::Cursor &rows = clinic::ClinicData(session).doctorMonthRows(kRowsAlias, doctorcode, first, last);
    // patientRow below keeps pointers into this list, so it must stay unchanged until the last
    // patient is built.
    const QList<QVariantList> values = rows.visibleRows();
    if (values.isEmpty()) {
        session.close(kRowsAlias);
        return std::nullopt;
    }

    MonthReport report;
    QHash<qint64, const QVariantList *> patientRow;
    QHash<qint64, QString> procedureName;
    QSet<qint64> ending;
    for (const QVariantList &row : values) {
        const qint64 patcode = row.at(f::patcode).toLongLong();
        // A patient has a row for each procedure, and a later row replaces an earlier one here, so
        // name, voucher and end date come from the patient's last row.
        patientRow.insert(patcode, &row);
        procedureName.insert(row.at(f::proccode).toLongLong(), row.at(f::procname).toString());
        // Both ends of the month count. The set holds patient codes, so someone with three
        // procedure rows ending on the 15th adds one to the endings and not three.
        const QDate end = row.at(f::enddate).toDate();
        if (end.isValid() && end >= first && end <= last)
            ending.insert(patcode);
    }
    report.endings = int(ending.size());

    // One pivot line per patient code, in the order the patients come by name, even when names repeat.
    store::PivotOptions options;
    options.rowOrder = store::PivotOptions::RowOrder::FirstAppearance;
    options.columnName = procedureColumn;
    // The f:: constants are positions from 0, as row.at takes them, while the pivot is given field
    // numbers from 1, hence the + 1 on each.
    store::Cursor &pivot
        = session.pivot(kRowsAlias, kPivotAlias, f::patcode + 1, f::proccode + 1, f::bookings + 1, options);
    // Column 0 is the patient code, so procedures start at 1. The patients' counts below walk the
    // same columns in the same order, which keeps procedures[k] and counts[k] about the same
    // procedure.
    for (int k = 1; k < pivot.fieldCount(); ++k) {
        const qint64 code = codeOfColumn(pivot.fieldName(k));
        report.procedures.append({code, procedureName.value(code)});
    }
    const QList<QVariantList> lines = pivot.visibleRows();
    for (const QVariantList &line : lines) {
        const qint64 patcode = line.at(0).toLongLong();
        // The pivot is built from the same rows that filled patientRow, so each code on its lines
        // is found; a missing one would give a null pointer here.
        const QVariantList &row = *patientRow.value(patcode);
        MonthReport::Patient patient;
        patient.code = patcode;
        patient.name = row.at(f::name).toString();
        patient.passtype = row.at(f::passtype).toString();
        patient.enddate = row.at(f::enddate).toDate();
        for (int k = 1; k < line.size(); ++k)
            patient.counts.append(line.at(k).toLongLong());
        report.patients.append(patient);
    }
    session.close(kPivotAlias);
    session.close(kRowsAlias);

    report.doctor = storedDoctorName(session, doctorcode);

    const QStringList &months = clinic::globals().months;
    // The list of months counts from 0: for 202403 the name is at index 2, followed by "2024". The
    // year is padded with zeros to four digits.
    report.month = QStringLiteral("%1 %2").arg(months.value(month - 1)).arg(year, 4, 10, QLatin1Char('0'));
    return report;
}

void writeMonthReport(const MonthReport &report, Spreadsheet &sheet)
{
    sheet.setCell(kHeaderRow, kDoctorColumn, report.doctor);
    sheet.setCell(kHeaderRow, kMonthColumn, report.month);
    sheet.setCell(kHeaderRow, kEndingsColumn, report.endings);
    for (int k = 0; k < report.procedures.size(); ++k)
        sheet.setCell(kCaptionRow, kFirstCountColumn + k, report.procedures.at(k).name);
    // Starts on the caption row and is raised before each patient, so the first one lands in row 6
    // with the number 6 - 5 = 1.
    int row = kCaptionRow;
    for (const MonthReport::Patient &patient : report.patients) {
        ++row;
        sheet.setCell(row, 1, row - kCaptionRow);
        sheet.setCell(row, 2, patient.name);
        sheet.setCell(row, 3, patient.passtype);
        sheet.setCell(row, 4, patient.enddate);
        // The same offset as the captions above: the third procedure, k = 2, has both its name and
        // its counts in column 7.
        for (int k = 0; k < patient.counts.size(); ++k)
            sheet.setCell(row, kFirstCountColumn + k, patient.counts.at(k));
    }
}

// Folds the outcome into a yes or no: a canceled report and one with nothing to show both come
// back as false.
bool monthReport(store::Database &database, qint64 doctorcode, int period)
{
    return makeMonthReport(database, doctorcode, period) == ReportOutcome::Made;
}

ReportOutcome makeMonthReport(store::Database &database, qint64 doctorcode, int period)
{
    // Tells how far the work has come, for the handler below; it has to be raised before the step
    // it stands for, or an error would be put down to the step before.
    int line = 3;
    try {
        std::optional<MonthReport> report;
        {
            // The session ends with this block, before the spreadsheet is attached. The report
            // holds its own values, so it outlives the cursors it was read from.
            store::DataSession session(database, QStringLiteral("reports"));
            report = gatherMonthReport(session, doctorcode, period);
        }
        if (!report)
            return ReportOutcome::NothingToReport;
        line = 8;
        Spreadsheet sheet;
        if (sheet.attach() == AttachOutcome::Canceled)
            return ReportOutcome::Canceled;
        const QString reportTemplate = Spreadsheet::settings().reportTemplate;
        // The template from the settings comes first; templatePath() is asked when that setting is
        // empty.
        sheet.addWorkbook(reportTemplate.isEmpty() ? templatePath() : reportTemplate);
        line = 9;
        writeMonthReport(*report, sheet);
        line = 10;
        sheet.show();
        sheet.release();
        return ReportOutcome::Made;
    } catch (store::Error &error) {
        // An error that already names its routine keeps it; otherwise the place is filled in here.
        // It is caught by reference, so the bare throw passes on the same object with that place
        // added.
        if (error.routine().isEmpty())
            error.at(QStringLiteral("reports"), line);
        throw;
    }
}

} // namespace reports
