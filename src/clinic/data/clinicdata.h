// The clinic's typed queries over the nine tables: what the board, its rules, the forms and the reports read of
// stored data beyond cursors. Every query runs over stored data (never over a session's buffers) on the session's
// connection, inside its transaction when one is open, with bound values and statements kept prepared; callers
// see values of their own types, never SQL or stored text forms. The statements are in SQL that every engine of
// the store accepts: what is engine-specific (the order of storage) comes from the store.
#pragma once

#include "clinic/data/history.h"
#include "clinic/data/records.h"
#include "clinic/timerules.h"

#include <QList>
#include <QPair>

#include <optional>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace clinic {

class ClinicData
{
public:
    explicit ClinicData(store::DataSession &session) : m_session(&session) { }

    store::DataSession &session() const { return *m_session; }

    // Bookings (clinicbookings.cpp).
    // `schedule`: counts by day and slot time of one pair's bookings from `first` to `last`, both included,
    // in the order of day and slot; a range seek on the pair's index.
    QList<SlotCount> slotCounts(int execcode, int proccode, const QDate &first, const QDate &last) const;
    // Bookings at the slot time of the day: of the patient with the pair, and of the executor with anyone.
    int patientAtSlot(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const;
    int executorAtSlot(int execcode, const QDate &day, const QString &slot) const;
    int pairAtSlot(int execcode, int proccode, const QDate &day, const QString &slot) const; // any patient
    QList<QDateTime> patientStarts(int patcode, int proccode) const; // any day, any executor
    QList<StoredBooking> patientDay(int patcode, const QDate &day) const;
    int procedureDay(int proccode, const QDate &day) const; // any executor, any patient
    // The pair's bookings at the slot time of the day, with their patients, by name, then in stored order.
    QList<CellBooking> cellBookings(int execcode, int proccode, const QDate &day, const QString &slot) const;
    // The patient's bookings on any day, and the executor's bookings of other patients from `first` to
    // `last` (at the slot time "HH:mm" alone, when one is given): every row that the rules of a series read.
    QList<StoredBooking> seriesBookings(int patcode, int execcode, const QDate &first, const QDate &last,
        const std::optional<QString> &slot = std::nullopt) const;
    // Everything the booking rules read for one action of the board on the pair at the slot time, on the days
    // from `first` to `last` (one day for a cell, the days a series may reach), in one statement.
    BookingContext bookingContext(
        int patcode, int execcode, int proccode, const QDate &first, const QDate &last, const QString &slot) const;
    // The pair's bookings whose day lies from first to last, both included, with their patients' names; a
    // booking of a patient no longer stored is left out. In no particular order.
    QList<PatientStart> pairBookings(qint64 execcode, qint64 proccode, const QDate &first, const QDate &last) const;
    // The table's version: it grows with every commit that writes the table, whoever makes it; read inside
    // a transaction it includes the transaction's own writes. 0 when no change of the table is known.
    qint64 tableVersion(const QString &table) const;

    // Registers, their links and timetables (clinicregisters.cpp).
    // Timetables: the rows of the pairs, every version, by pair, from date and stored order, in one statement.
    QList<TimetableEntry> timetables(const QList<QPair<int, int>> &pairs) const;
    QList<TimetableEntry> timetable(int execcode, int proccode) const { return timetables({{execcode, proccode}}); }
    // Every executor-procedure pair with its names and the procedure's capacity, by executor's and
    // procedure's name; with a patient, only the pairs of the procedures prescribed to them.
    QList<ExecutorProcedure> pairs(std::optional<int> patcode = std::nullopt) const;
    std::optional<ProcedureTerms> procedure(int proccode) const;
    std::optional<PatientVoucher> patient(int patcode) const;
    std::optional<PrescriptionTerms> prescription(int patcode, int proccode) const; // the first one stored
    // The rows of a register (`executors`, `procedures`: a name of the program's own) in stored order.
    QList<NamedRow> names(const QString &table) const;
    // True when executors_procedures stores a row of the pair.
    bool pairStored(qint64 execcode, qint64 proccode) const;
    // The pair's stored timetable rows in the order of storage: every version, or the one from `fromdate`.
    QList<TimetableRow> savedTimetable(
        qint64 execcode, qint64 proccode, const std::optional<QDate> &fromdate = std::nullopt) const;
    // True when every row of executors_procedures has a graphics row with its pair key (an empty code keys
    // like 0), and when there are no pairs at all.
    bool everyPairHasTimetable() const;

    // The executor load overview of one patient, in three grouped reads that start from the patient's pairs
    // (clinicprelude.cpp). Each pair once, however often the procedure is prescribed or the pair is listed.
    QList<PrescribedPair> prescribedPairs(int patcode) const;
    // Every version of the pairs' timetables, in the order of the pair, the version's day and storage.
    QList<PairTimetableRow> prescribedTimetables(int patcode) const;
    // Bookings of the pairs from the first day to the last, both included, counted by start: starts that differ
    // only in their seconds give several counts of one slot, to be added up.
    QList<PairSlotCount> prescribedBookings(int patcode, const QDate &first, const QDate &last) const;

    // The guests in the order of their codes (clinicguests.cpp), for reading them a part at a time. After: the
    // code that stands `offset` places after the first code of `from` or more (after the first code of all when
    // there is no bound). Before: the code `offset` places before the last code below `to` (the last of all when
    // there is no bound). Nothing when the guests end before that place.
    std::optional<qint64> guestCodeAfter(std::optional<qint64> from, int offset) const;
    std::optional<qint64> guestCodeBefore(std::optional<qint64> to, int offset) const;

    // The journal of changes (clinichistory.cpp), newest first, each a range of one of the journal's indexes.
    // The guest's: the `patients` row, the bookings, the prescriptions and the doctors.
    QList<HistoryEntry> patientHistory(int patcode) const;
    // The board cell's: the bookings of the pair that start on the day at the slot time "HH:mm".
    QList<HistoryEntry> cellHistory(int execcode, int proccode, const QDate &day, const QString &slot) const;

    // The printed sheets (clinicsheets.cpp).
    // The patient's name and voucher; nothing when there is no such patient.
    std::optional<GuestHeading> guestHeading(int patcode) const;
    // The patient's bookings that start on the day or later, in time order.
    QList<GuestBooking> guestBookingsFrom(int patcode, const QDate &fromDay) const;
    // The executor's name; empty when there is no such executor.
    QString executorName(int execcode) const;
    // The executor's bookings of the day across all the executor's procedures, in time order, then by guest.
    QList<ExecutorBooking> executorDay(int execcode, const QDate &day) const;
    // Every timetable row of the executor's listed pairs with its procedure, in stored order.
    QList<ExecutorTimetableRow> executorTimetables(int execcode) const;

    // The doctor's monthly report (clinicreport.cpp): one row per patient and procedure (every procedure,
    // prescribed or not), fields as `reportfield` numbers them, into a work cursor under the alias. A patient is
    // kept when the voucher, from the date of its begin to the date of its end, touches the month from `first`
    // to `last` (the month's first day or its last lies within the voucher, or the voucher begins inside the
    // month) and the doctor is one of the patient's first attached doctors: a `patients_doctors` row with the
    // patient's earliest `doctdate` (rows tied on that date all count). Each patient's bookings are counted
    // once, however many first rows name the doctor. Ordered by patient name, then procedure name; a
    // patient's rows stay together when two patients share a name.
    store::Cursor &doctorMonthRows(
        const QString &alias, qint64 doctorcode, const QDate &first, const QDate &last) const;

private:
    store::DataSession *m_session;
};

} // namespace clinic
