// The executor load overview's three reads. Each starts from the patient's pairs, so that the timetables and the
// bookings are reached through their pair's index and cost follows the patient, not the history: the pairs come
// first in each join (a CROSS JOIN keeps the order of its tables), the join's terms are in WHERE.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "store/datasession.h"
#include "store/query.h"

namespace clinic {

namespace {

// The patient's distinct pairs, as the first part of each statement.
const QString kPairs
    = QStringLiteral("WITH pr AS (SELECT DISTINCT ep.execcode, ep.proccode FROM patients_procedures pp "
                     "JOIN executors_procedures ep ON ep.proccode = pp.proccode WHERE pp.patcode = ?) ");

} // namespace

QList<PrescribedPair> ClinicData::prescribedPairs(int patcode) const
{
    store::Query q(session(),
        kPairs
            + QStringLiteral("SELECT pr.execcode, pr.proccode, e.name, p.name, p.peoples FROM pr "
                             "JOIN executors e ON e.code = pr.execcode "
                             "JOIN procedures p ON p.code = pr.proccode"),
        {patcode});
    QList<PrescribedPair> out;
    while (q.next()) {
        PrescribedPair p;
        p.execcode = q.value(0).toInt();
        p.proccode = q.value(1).toInt();
        p.execname = stored::trimmedRight(q.value(2).toString());
        p.procname = stored::trimmedRight(q.value(3).toString());
        p.peoples = q.value(4).toInt();
        out.append(p);
    }
    return out;
}

QList<PairTimetableRow> ClinicData::prescribedTimetables(int patcode) const
{
    store::Query q(session(),
        kPairs
            + QStringLiteral("SELECT g.execcode, g.proccode, g.fromdate, g.begintime, g.length FROM pr "
                             "CROSS JOIN graphics g WHERE g.execcode = pr.execcode AND g.proccode = pr.proccode "
                             "ORDER BY g.execcode, g.proccode, g.fromdate, %1")
                  .arg(store::storedOrder(QStringLiteral("g"))),
        {patcode});
    QList<PairTimetableRow> out;
    while (q.next()) {
        PairTimetableRow r;
        r.execcode = q.value(0).toInt();
        r.proccode = q.value(1).toInt();
        r.fromdate = stored::dayOf(q.value(2));
        r.begintime = q.value(3).toString();
        r.length = q.value(4).toInt();
        out.append(r);
    }
    return out;
}

QList<PairSlotCount> ClinicData::prescribedBookings(int patcode, const QDate &first, const QDate &last) const
{
    QList<PairSlotCount> out;
    if (!first.isValid() || !last.isValid() || last < first)
        return out;
    store::Query q(session(),
        kPairs
            + QStringLiteral("SELECT s.execcode, s.proccode, s.dt, count(*) FROM pr CROSS JOIN schedule s "
                             "WHERE s.execcode = pr.execcode AND s.proccode = pr.proccode AND s.dt >= ? AND s.dt < ? "
                             "GROUP BY s.execcode, s.proccode, s.dt"),
        {patcode, stored::day(first), stored::day(last.addDays(1))});
    while (q.next()) {
        PairSlotCount c;
        c.execcode = q.value(0).toInt();
        c.proccode = q.value(1).toInt();
        // Grouped along the pair's index by the whole start; starts within one minute are one slot.
        const QString dt = q.value(2).toString();
        c.day = stored::dayOf(dt);
        c.slot = stored::slotOf(dt);
        c.count = q.value(3).toInt();
        out.append(c);
    }
    return out;
}

} // namespace clinic
