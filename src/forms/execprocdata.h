// What the timetables form reads of the stored data, apart from its widgets: the names of its two lists, the
// latest saved version of a pair and the rows of a saved version, the pair's bookings in the working period, and
// the work tables of the patients list and of the export (`curpatxls` and its pivot `curxpatxls`). Everything is
// read from what is stored, never from the form's buffers; values are bound, never spliced into the SQL.
#pragma once

#include "clinic/timerules.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace forms::execproc {

struct Named
{
    QString name; // without its filling blanks
    qint64 code = 0;
};
// The rows of a register (`executors`, `procedures`) by name in alphabetical order.
QList<Named> namesOf(store::DataSession &session, const QString &table);

// True when executors_procedures stores a row of the pair.
bool pairStored(store::DataSession &session, qint64 execcode, qint64 proccode);

// The pair's stored timetable rows, every version, in the order of storage.
QList<clinic::TimetableRow> savedTimetable(store::DataSession &session, qint64 execcode, qint64 proccode);
// The greatest fromdate among the pair's stored timetable rows; invalid when the pair has none.
QDate latestSavedVersion(store::DataSession &session, qint64 execcode, qint64 proccode);
// The stored rows of one version of the pair, in the order of storage.
QList<clinic::TimetableRow> savedVersion(
    store::DataSession &session, qint64 execcode, qint64 proccode, const QDate &fromdate);

struct Booking
{
    qint64 patcode = 0;
    QString name; // the patient's name without its filling blanks
    QDateTime dt;
};
// The pair's bookings whose day lies from first to last, both included: by patient name (alphabetical, the patient's
// code between namesakes), then by date-time.
QList<Booking> pairBookings(
    store::DataSession &session, qint64 execcode, qint64 proccode, const QDate &first, const QDate &last);

// The patients list `curpatients`: "ФИО пациента" on the first of each patient's bookings, "Время процедуры" on every
// one of them.
store::Cursor &patientsList(store::DataSession &session, const QList<Booking> &bookings);

// The times of the export: the begin times of the version in force on the day, each once, ascending.
QStringList exportSlots(const QList<clinic::TimetableRow> &rows, const QDate &day);

// `curpatxls`: for every day from first to last and every slot, one row per booking of that day whose slot time is
// the slot, with the patient's name, or one row with an empty name; ordered by day, slot and name.
store::Cursor &bookedSlots(store::DataSession &session, const QList<Booking> &bookings, const QStringList &times,
    const QDate &first, const QDate &last);

// The name of a day's column in the export: its date and its weekday, "05.03.2012 ПН".
QString dayColumnName(const QDate &day);

// `curxpatxls`: `curpatxls` pivoted, one row per slot in ascending order, one column per day in day order, the
// names of the patients booked there in each cell (several joined by commas), empty where nobody is.
store::Cursor &bookedTimetable(store::DataSession &session);

} // namespace forms::execproc
