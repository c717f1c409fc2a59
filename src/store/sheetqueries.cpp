// The printed sheets' queries: bound values only, ranges on `dt` so that the index on the start serves them.
#include "store/sheetqueries.h"

#include "store/codec.h"
#include "store/datasession.h"
#include "store/sqlite/sql.h"

#include <QSqlQuery>

namespace store::sheets {

namespace {

// A null, as a LEFT JOIN gives for a missing row, comes out as an empty string.
QString trimmed(const QVariant &stored)
{
    return stored.toString().trimmed();
}

} // namespace

std::optional<GuestHeading> guestHeading(DataSession &session, int patcode)
{
    QSqlQuery q = sql::exec(session.connection(),
        QStringLiteral("SELECT name, begintime, endtime FROM patients WHERE code = ? LIMIT 1"), {patcode});
    // No row gives nullopt, which keeps a missing patient apart from one whose stored name is
    // blank.
    if (!q.next())
        return std::nullopt;
    return GuestHeading {trimmed(q.value(0)), codec::dateTimeOf(q.value(1)), codec::dateTimeOf(q.value(2))};
}

QList<GuestBooking> guestBookingsFrom(DataSession &session, int patcode, const QDate &fromDay)
{
    // The LEFT JOINs keep a booking whose procedure or executor is no longer found; its name is
    // then empty. The names in the ORDER BY settle the order of bookings with the same start.
    QSqlQuery q = sql::exec(session.connection(),
        QStringLiteral("SELECT s.dt, p.name, e.name, s.length, s.money FROM schedule s "
                       "LEFT JOIN procedures p ON p.code = s.proccode "
                       "LEFT JOIN executors e ON e.code = s.execcode "
                       "WHERE s.patcode = ? AND s.dt >= ? ORDER BY s.dt, p.name, e.name"),
        {patcode, codec::dayText(fromDay)});
    QList<GuestBooking> out;
    // The values fill GuestBooking by position, so the SELECT list, the indexes here and the
    // struct's fields must change together. Any money value other than 0 counts as paid.
    while (q.next())
        out.append({codec::dateTimeOf(q.value(0)), trimmed(q.value(1)), trimmed(q.value(2)), q.value(3).toInt(),
            q.value(4).toInt() != 0});
    return out;
}

QString executorName(DataSession &session, int execcode)
{
    QSqlQuery q = sql::exec(
        session.connection(), QStringLiteral("SELECT name FROM executors WHERE code = ? LIMIT 1"), {execcode});
    // A blank stored name and a missing executor give the same empty string.
    return q.next() ? trimmed(q.value(0)) : QString();
}

QList<ExecutorBooking> executorDay(DataSession &session, int execcode, const QDate &day)
{
    // The day is a half-open range: from the day itself up to, but not including, the next one.
    // For 5 March the bounds are 5 and 6 March, so a booking at 23:30 is in and one at midnight of
    // the 6th is out. Comparing the bare column, with no function around it, is what lets an index
    // on it serve the range.
    QSqlQuery q = sql::exec(session.connection(),
        QStringLiteral("SELECT s.dt, s.proccode, p.name, g.name, s.length, s.money FROM schedule s "
                       "LEFT JOIN procedures p ON p.code = s.proccode "
                       "LEFT JOIN patients g ON g.code = s.patcode "
                       "WHERE s.execcode = ? AND s.dt >= ? AND s.dt < ? ORDER BY s.dt, p.name, g.name"),
        {execcode, codec::dayText(day), codec::dayText(day.addDays(1))});
    QList<ExecutorBooking> out;
    while (q.next())
        out.append({codec::dateTimeOf(q.value(0)), q.value(1).toInt(), trimmed(q.value(2)), trimmed(q.value(3)),
            q.value(4).toInt(), q.value(5).toInt() != 0});
    return out;
}

QList<ExecutorTimetableRow> executorTimetables(DataSession &session, int execcode)
{
    // The inner join leaves out timetable rows whose procedure is not among the executor's pairs.
    // GROUP BY g.rowid keeps each timetable row single: were a pair stored twice, the join would
    // give its rows twice.
    QSqlQuery q = sql::exec(session.connection(),
        QStringLiteral("SELECT g.proccode, p.name, p.peoples, g.begintime, g.length, g.fromdate FROM graphics g "
                       "JOIN executors_procedures ep ON ep.execcode = g.execcode AND ep.proccode = g.proccode "
                       "LEFT JOIN procedures p ON p.code = g.proccode "
                       "WHERE g.execcode = ? GROUP BY g.rowid ORDER BY g.rowid"),
        {execcode});
    QList<ExecutorTimetableRow> out;
    // When the procedure itself is missing, the LEFT JOIN's nulls become an empty name and a
    // capacity of 0.
    while (q.next())
        out.append({q.value(0).toInt(), trimmed(q.value(1)), q.value(2).toInt(), trimmed(q.value(3)),
            q.value(4).toInt(), codec::dayOf(q.value(5))});
    return out;
}

} // namespace store::sheets
