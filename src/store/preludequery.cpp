// The executor load overview's three queries. Each starts from the patient's pairs, so that the timetables
// and the bookings are reached through their pair's index and cost follows the patient, not the history.
#include "store/preludequery.h"

#include "store/codec.h"
#include "store/datasession.h"
#include "store/sqlite/sql.h"

#include <QSqlQuery>

namespace store {

namespace {

// The patient's distinct pairs, as the first part of each statement.
const QString kPairs
    = QStringLiteral("WITH pr AS (SELECT DISTINCT ep.execcode, ep.proccode FROM main.patients_procedures pp "
                     "JOIN main.executors_procedures ep ON ep.proccode = pp.proccode WHERE pp.patcode = ?) ");

QString trimmedRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

// The joins to executors and procedures are inner ones, so a pair whose executor or procedure has
// no row of its own is left out. The statement sets no order.
QList<PrescribedPair> PreludeQuery::pairs() const
{
    // kPairs must open the statement, and its placeholder takes the patient code as the first
    // bound value, here and in the two queries below.
    QSqlQuery q = sql::exec(m_session.connection(),
        kPairs
            + QStringLiteral("SELECT pr.execcode, pr.proccode, e.name, p.name, p.peoples FROM pr "
                             "JOIN main.executors e ON e.code = pr.execcode "
                             "JOIN main.procedures p ON p.code = pr.proccode"),
        {m_patcode});
    QList<PrescribedPair> out;
    while (q.next()) {
        PrescribedPair p;
        p.execcode = q.value(0).toInt();
        p.proccode = q.value(1).toInt();
        p.execname = trimmedRight(q.value(2).toString());
        p.procname = trimmedRight(q.value(3).toString());
        p.peoples = q.value(4).toInt();
        out.append(p);
    }
    return out;
}

QList<PairTimetableRow> PreludeQuery::timetables() const
{
    QSqlQuery q = sql::exec(m_session.connection(),
        kPairs
            + QStringLiteral("SELECT g.execcode, g.proccode, g.fromdate, g.begintime, g.length FROM pr "
                             "CROSS JOIN main.graphics g ON g.execcode = pr.execcode AND g.proccode = pr.proccode "
                             "ORDER BY g.execcode, g.proccode, g.fromdate, g.rowid"),
        {m_patcode});
    QList<PairTimetableRow> out;
    while (q.next()) {
        PairTimetableRow r;
        r.execcode = q.value(0).toInt();
        r.proccode = q.value(1).toInt();
        r.fromdate = codec::dayOf(q.value(2));
        r.begintime = q.value(3).toString();
        r.length = q.value(4).toInt();
        out.append(r);
    }
    return out;
}

QList<PairSlotCount> PreludeQuery::bookings(const QDate &first, const QDate &last) const
{
    QList<PairSlotCount> out;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    QSqlQuery q = sql::exec(m_session.connection(),
        kPairs
            + QStringLiteral("SELECT s.execcode, s.proccode, s.dt, count(*) FROM pr CROSS JOIN main.schedule s "
                             "ON s.execcode = pr.execcode AND s.proccode = pr.proccode AND s.dt >= ? AND s.dt < ? "
                             "GROUP BY s.execcode, s.proccode, s.dt"),
        {m_patcode, codec::dayText(first), codec::dayText(last.addDays(1))});
    while (q.next()) {
        PairSlotCount c;
        c.execcode = q.value(0).toInt();
        c.proccode = q.value(1).toInt();
        // Grouped along the pair's index by the whole start; starts within one minute are one slot.
        const QString dt = q.value(2).toString();
        c.day = codec::dayOf(dt);
        c.slot = codec::slotOf(dt);
        c.count = q.value(3).toInt();
        out.append(c);
    }
    return out;
}

} // namespace store
