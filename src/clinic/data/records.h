// The values the clinic's typed queries hand back: decoded, never stored text forms.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace clinic {

// The bookings of one day at one slot time ("HH:mm"): every start within that minute counts.
struct SlotCount
{
    QDate day;
    QString slot;
    int count = 0;
};

struct StoredBooking
{
    QDateTime dt;
    int proccode = 0;
    int execcode = 0;
    int patcode = 0;
    int length = 0;
    bool money = false;
};

// A booking of a cell as listed for the user, with its patient's voucher.
struct CellBooking
{
    QString name; // as stored: without the blanks that fill it, trailing blanks typed kept
    QDateTime voucherEnd;
    QString passtype;
    int length = 0;
    bool money = false;
};

struct TimetableEntry
{
    qint64 order = 0; // the row's place in storage
    int execcode = 0;
    int proccode = 0;
    QDate fromdate;
    QString begintime;
    int length = 0;
};

struct ExecutorProcedure
{
    int execcode = 0;
    QString execname;
    int proccode = 0;
    QString procname;
    int peoples = 0;
};

struct ProcedureTerms
{
    QString frequency;
    int peoples = 0;
    std::optional<int> nomoney; // empty when the procedure is never free
};

struct PatientVoucher
{
    QString name;
    QDateTime begin; // invalid when not stored
    QDateTime end;
    QString passtype;
};

struct PrescriptionTerms
{
    QString frequency;
    int proccount = 0;
};

// What the booking rules read of stored data for one action of the board, in one read: the guest's voucher, the
// procedure's terms, the guest's prescription of it, the pair's timetable, and the bookings the rules look at.
struct BookingContext
{
    std::optional<PatientVoucher> voucher; // empty when the guest is no longer stored
    std::optional<ProcedureTerms> procedure;
    std::optional<PrescriptionTerms> prescription; // the first one stored
    QList<TimetableEntry> timetable; // the pair's rows, every version, by from date, then in stored order
    // The guest's bookings on any day, and the executor's bookings of other guests at the slot time on the days
    // of the action.
    QList<StoredBooking> bookings;
    // Bookings of the procedure on each day of the action, any executor and guest: read only when the
    // procedure has a free quota (a day without bookings is not listed).
    QMap<QDate, int> procedureDays;
};

// The executor load overview's rows of one patient.
struct PrescribedPair
{
    int execcode = 0;
    int proccode = 0;
    QString execname; // without the blanks that fill the field
    QString procname;
    int peoples = 0;
};

struct PairTimetableRow
{
    int execcode = 0;
    int proccode = 0;
    QDate fromdate;
    QString begintime;
    int length = 0;
};

struct PairSlotCount
{
    int execcode = 0;
    int proccode = 0;
    QDate day;
    QString slot; // the start's hours and minutes, "HH:mm"
    int count = 0;
};

// The printed sheets' rows: texts without their filling blanks.
struct GuestHeading
{
    QString name;
    QDateTime begintime; // null when not stored
    QDateTime endtime;
};

struct GuestBooking
{
    QDateTime start;
    QString procedure;
    QString executor;
    int minutes = 0;
    bool paid = false;
    int proccode = 0; // with the start and the executor, what finds the booking
    int execcode = 0;
};

struct ExecutorBooking
{
    QDateTime start;
    int proccode = 0;
    QString procedure;
    QString guest;
    int minutes = 0;
    bool paid = false;
};

struct ExecutorTimetableRow
{
    int proccode = 0;
    QString procedure;
    int capacity = 0; // the procedure's `peoples`; 0 is no limit
    QString begintime;
    int length = 0;
    QDate fromdate;
};

// A register's row by its code, the name without its filling blanks.
struct NamedRow
{
    qint64 code = 0;
    QString name;
};

// A booking of a pair with its patient's name, without the filling blanks.
struct PatientStart
{
    qint64 patcode = 0;
    QString name;
    QDateTime dt;
};

// Fields of the doctor's month report rows, in their order in the work cursor.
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

} // namespace clinic
