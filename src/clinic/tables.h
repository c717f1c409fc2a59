// The nine tables of the clinic database: their names, definitions and index tags, and the pair key that links
// an executor's procedure to its timetable rows.
#pragma once

#include "store/database.h"
#include "store/schema.h"

#include <QList>
#include <QString>

namespace clinic {

// Table names, spelt once for every form and routine.
namespace table {
inline const QString doctors = QStringLiteral("doctors");
inline const QString procedures = QStringLiteral("procedures");
inline const QString executors = QStringLiteral("executors");
inline const QString executors_procedures = QStringLiteral("executors_procedures");
inline const QString graphics = QStringLiteral("graphics");
inline const QString patients = QStringLiteral("patients");
inline const QString patients_procedures = QStringLiteral("patients_procedures");
inline const QString patients_doctors = QStringLiteral("patients_doctors");
inline const QString schedule = QStringLiteral("schedule");
} // namespace table

// Index tag names.
namespace tag {
inline const QString epind = QStringLiteral("epind"); // graphics: the pair key
inline const QString fdbt = QStringLiteral("fdbt"); // graphics: fromdate, then begintime
inline const QString patcode = QStringLiteral("patcode"); // patients_procedures: patcode
inline const QString doctcode = QStringLiteral("doctcode"); // patients_doctors: doctcode
} // namespace tag

// Widths of the text fields.
inline constexpr int kDoctorNameWidth = 50;
inline constexpr int kProcedureNameWidth = 30;
inline constexpr int kExecutorNameWidth = 50;
inline constexpr int kPatientNameWidth = 50;
inline constexpr int kBegintimeWidth = 5;
inline constexpr int kFrequencyWidth = 12;
inline constexpr int kPasstypeWidth = 12;
inline constexpr int kPairKeyWidth = 20;

// The nine definitions, fields in their order; the four registers assign their `code`.
QList<store::TableDef> tableDefs();

// Defines the nine tables (creating what the file lacks, keeping what it holds) and their index tags.
void defineTables(store::Database &database);

// The pair key: execcode and proccode, each right-aligned in 10 characters.
QString pairKey(qint64 execcode, qint64 proccode);

// The pair key of a row that has the fields execcode and proccode (executors_procedures, graphics).
store::RowKey pairKeyOfRow();

// The key of the tag fdbt: the version's day as yyyyMMdd (blanks for an empty date), then the begin time.
store::RowKey fromdateBegintimeKey();

} // namespace clinic
