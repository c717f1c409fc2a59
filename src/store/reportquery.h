// The rows of a doctor's monthly procedure report, gathered by one grouped query over stored data.
#pragma once

#include <QDate>
#include <QString>

namespace store {

class Cursor;
class DataSession;

// Fields of the report rows, in their order in the result.
namespace reportfield {
inline constexpr int patcode = 0; // the patient's code
inline constexpr int name = 1; // the patient's name, filled with blanks to its width
inline constexpr int passtype = 2; // the voucher's type, filled likewise
inline constexpr int begindate = 3; // the date of the voucher's begin
inline constexpr int enddate = 4; // the date of the voucher's end
inline constexpr int proccode = 5; // the procedure's code
inline constexpr int procname = 6; // the procedure's name, filled likewise
inline constexpr int bookings = 7; // the patient's bookings of the procedure inside the month
} // namespace reportfield

// One row per patient and procedure (every procedure, prescribed or not), into a work cursor under the alias.
// A patient is kept when the voucher, from the date of its begin to the date of its end, touches the month
// from `first` to `last` (the month's first day or its last lies within the voucher, or the voucher begins
// inside the month) and the doctor is one of the patient's first attached doctors: a `patients_doctors` row
// with the patient's earliest `doctdate` (rows tied on that date all count). Each patient's bookings are
// counted once, however many first rows name the doctor. Ordered by patient name, then procedure name; a
// patient's rows stay together when two patients share a name.
Cursor &doctorMonthRows(
    DataSession &session, const QString &alias, qint64 doctorcode, const QDate &first, const QDate &last);

} // namespace store
