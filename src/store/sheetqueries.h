// Typed queries behind the printed sheets: a guest's bookings from a day on, an executor's bookings of one day
// and the timetable rows of the executor's pairs. Each is one indexed query over stored data (never over a
// session's buffers); values come back decoded, texts without their filling blanks.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace store {

class DataSession;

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

namespace sheets {

// The patient's name and voucher; nothing when there is no such patient.
std::optional<GuestHeading> guestHeading(DataSession &session, int patcode);
// The patient's bookings that start on the day or later, in time order.
QList<GuestBooking> guestBookingsFrom(DataSession &session, int patcode, const QDate &fromDay);

// The executor's name; empty when there is no such executor.
QString executorName(DataSession &session, int execcode);
// The executor's bookings of the day across all the executor's procedures, in time order, then by guest.
QList<ExecutorBooking> executorDay(DataSession &session, int execcode, const QDate &day);
// Every timetable row of the executor's pairs with its procedure, in stored order.
QList<ExecutorTimetableRow> executorTimetables(DataSession &session, int execcode);

} // namespace sheets
} // namespace store
