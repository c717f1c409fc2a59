// Typed reads of stored data for what the board and its rules need beyond cursors: counts of a range, the
// bookings of a slot and of a patient's day, timetable rows of pairs, the few fields read by code. Every
// query runs over stored data through the given connection (inside its transaction, when one is open), with
// bound values; the callers see values of their own types, never SQL or stored text forms. Another engine
// can stand behind the same interface.
#pragma once

#include "store/datasession.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

namespace store {

// The bookings of one day at one slot time ("HH:MM"): every start within that minute counts.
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
    QString name; // blanks kept as stored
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

class Queries
{
public:
    explicit Queries(QSqlDatabase connection) : m_db(std::move(connection)) { }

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
    // The pair's bookings at the slot time of the day, with their patients, by name.
    QList<CellBooking> cellBookings(int execcode, int proccode, const QDate &day, const QString &slot) const;
    // The patient's bookings on any day, and the executor's bookings of other patients from `first` to
    // `last` (at the slot time "HH:MM" alone, when one is given): every row that the rules of a series read.
    QList<StoredBooking> seriesBookings(int patcode, int execcode, const QDate &first, const QDate &last,
        const std::optional<QString> &slot = std::nullopt) const;

    // Timetables: the rows of the pairs, every version, by pair, from date and stored order, in one join.
    QList<TimetableEntry> timetables(const QList<QPair<int, int>> &pairs) const;
    QList<TimetableEntry> timetable(int execcode, int proccode) const { return timetables({{execcode, proccode}}); }

    // The registers and their links.
    // Every executor-procedure pair with its names and the procedure's capacity, by executor's and
    // procedure's name; with a patient, only the pairs of the procedures prescribed to them.
    QList<ExecutorProcedure> pairs(std::optional<int> patcode = std::nullopt) const;
    std::optional<ProcedureTerms> procedure(int proccode) const;
    std::optional<PatientVoucher> patient(int patcode) const;
    std::optional<PrescriptionTerms> prescription(int patcode, int proccode) const; // the first one stored

    // The table's version: it grows with every commit that writes the table, whoever makes it; read inside
    // a transaction it includes the transaction's own writes. 0 when no change of the table is known.
    qint64 tableVersion(const QString &table) const;

private:
    QSqlDatabase m_db;
};

// A work table of the session filled from rows of values, one value a field, under `alias`; replaces an open
// one of that alias.
Cursor &valuesTable(
    DataSession &session, const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows);

} // namespace store
