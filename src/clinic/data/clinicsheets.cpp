// The printed sheets' reads: bound values only, ranges on `dt` so that the index on the start serves them.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "store/datasession.h"
#include "store/query.h"

namespace clinic {

namespace {

// Cuts whitespace at both ends. A null becomes an empty text, which is how a name missing from a
// LEFT JOIN reaches the sheets.
QString trimmed(const QVariant &stored)
{
    return stored.toString().trimmed();
}

} // namespace

std::optional<GuestHeading> ClinicData::guestHeading(int patcode) const
{
    store::Query q(
        session(), QStringLiteral("SELECT name, begintime, endtime FROM patients WHERE code = ? LIMIT 1"), {patcode});
    if (!q.next())
        return std::nullopt;
    // The moments are converted from their stored text; one that is null or malformed comes out
    // invalid, while the heading is still returned.
    return GuestHeading {trimmed(q.value(0)), stored::momentOf(q.value(1)), stored::momentOf(q.value(2))};
}

// Takes the guest's bookings from the start of `fromDay` with no upper bound. The comparison is
// between texts: "2024-05-10" sorts before "2024-05-10 08:00:00", so the first day's bookings are
// included. The LEFT JOINs keep a booking whose procedure or executor is no longer stored, with an
// empty name.
QList<GuestBooking> ClinicData::guestBookingsFrom(int patcode, const QDate &fromDay) const
{
    store::Query q(session(),
        QStringLiteral("SELECT s.dt, p.name, e.name, s.length, s.money, s.proccode, s.execcode FROM schedule s "
                       "LEFT JOIN procedures p ON p.code = s.proccode "
                       "LEFT JOIN executors e ON e.code = s.execcode "
                       "WHERE s.patcode = ? AND s.dt >= ? ORDER BY s.dt, p.name, e.name"),
        {patcode, stored::day(fromDay)});
    QList<GuestBooking> out;
    while (q.next())
        out.append({stored::momentOf(q.value(0)), trimmed(q.value(1)), trimmed(q.value(2)), q.value(3).toInt(),
            q.value(4).toInt() != 0, q.value(5).toInt(), q.value(6).toInt()});
    return out;
}

QString ClinicData::executorName(int execcode) const
{
    store::Query q(session(), QStringLiteral("SELECT name FROM executors WHERE code = ? LIMIT 1"), {execcode});
    // An unknown code and an executor with a blank name both give an empty text, so the result
    // cannot tell them apart.
    return q.next() ? trimmed(q.value(0)) : QString();
}

// The range is half open, from the day's text up to but not including the next day's: for 10 May
// it takes "2024-05-10 23:59:00" and leaves out "2024-05-11 00:00:00". Bookings at the same start
// are ordered by procedure and then by guest.
QList<ExecutorBooking> ClinicData::executorDay(int execcode, const QDate &day) const
{
    store::Query q(session(),
        QStringLiteral("SELECT s.dt, s.proccode, p.name, g.name, s.length, s.money FROM schedule s "
                       "LEFT JOIN procedures p ON p.code = s.proccode "
                       "LEFT JOIN patients g ON g.code = s.patcode "
                       "WHERE s.execcode = ? AND s.dt >= ? AND s.dt < ? ORDER BY s.dt, p.name, g.name"),
        {execcode, stored::day(day), stored::day(day.addDays(1))});
    QList<ExecutorBooking> out;
    while (q.next())
        out.append({stored::momentOf(q.value(0)), q.value(1).toInt(), trimmed(q.value(2)), trimmed(q.value(3)),
            q.value(4).toInt(), q.value(5).toInt() != 0});
    return out;
}

// Returns every version of the timetables, in stored order, for the pairs still linked in
// executors_procedures; rows left from an unlinked pair are skipped. EXISTS only tests for the
// link, where a join would repeat a row for each copy of it.
QList<ExecutorTimetableRow> ClinicData::executorTimetables(int execcode) const
{
    // A row of a pair listed twice in executors_procedures is still one row.
    store::Query q(session(),
        QStringLiteral("SELECT g.proccode, p.name, p.peoples, g.begintime, g.length, g.fromdate FROM graphics g "
                       "LEFT JOIN procedures p ON p.code = g.proccode WHERE g.execcode = ? AND EXISTS (SELECT 1 "
                       "FROM executors_procedures ep WHERE ep.execcode = g.execcode AND ep.proccode = g.proccode) "
                       "ORDER BY %1")
            .arg(store::storedOrder(QStringLiteral("g"))),
        {execcode});
    QList<ExecutorTimetableRow> out;
    while (q.next())
        out.append({q.value(0).toInt(), trimmed(q.value(1)), q.value(2).toInt(), trimmed(q.value(3)),
            q.value(4).toInt(), stored::dayOf(q.value(5))});
    return out;
}

} // namespace clinic
