// The doctor's monthly procedure report: the report rows of a doctor and a month, pivoted into one line per
// patient with a column per procedure, and written into a workbook made from the report template.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace store {
class Database;
class DataSession;
} // namespace store

namespace reports {

class Spreadsheet;

// What the report writes, in the order it writes it.
struct MonthReport
{
    struct Procedure
    {
        qint64 code = 0;
        QString name; // as stored, with the blanks that fill it to its width
    };
    struct Patient
    {
        qint64 code = 0;
        QString name; // as stored, with its blanks
        QString passtype; // as stored, with its blanks
        QDate enddate;
        QList<qint64> counts; // the month's bookings, one per procedure, in the order of `procedures`
    };

    QString doctor; // the doctor's name as stored, with its blanks
    QString month; // the month's abbreviation, a space and the year: "ОКТ 2012"
    int endings = 0; // patients of the report whose voucher ends in the month
    QList<Procedure> procedures; // one per column, by code
    QList<Patient> patients; // one per line, by name
};

// The month of a period, year * 100 + month: its first and last day; invalid days when it is no month.
QDate periodFirstDay(int period);
QDate periodLastDay(int period);

// The report of the doctor for the period, read in the session; nothing when no patient is to be reported.
std::optional<MonthReport> gatherMonthReport(store::DataSession &session, qint64 doctorcode, int period);

// Writes the report's cells on the active sheet of the workbook in hand, and nothing else.
void writeMonthReport(const MonthReport &report, Spreadsheet &sheet);

// The doctor's name as the register holds it, without its filling blanks; empty when there is no such doctor.
QString reportDoctorName(store::DataSession &session, qint64 doctorcode);

enum class ReportOutcome
{
    Made, // written into a new workbook, shown and released
    NothingToReport, // no patient of the doctor in the month: no workbook
    Canceled, // the user stopped the wait for the spreadsheet application: no workbook
};

// The whole report from the database: gathered, then (when there is anything to report) written into a new
// workbook made from the template, shown and released. Throws store::Error when the spreadsheet application
// fails.
ReportOutcome makeMonthReport(store::Database &database, qint64 doctorcode, int period);
// The same; true when the report was made.
bool monthReport(store::Database &database, qint64 doctorcode, int period);

} // namespace reports
