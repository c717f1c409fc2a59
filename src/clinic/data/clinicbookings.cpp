// The clinic's reads of `schedule`: range seeks on its indexes, values bound, stored forms decoded here.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "store/datasession.h"
#include "store/query.h"

#include <QHash>

namespace clinic {

namespace {

// Reads `schedule` by comparing its start as text: a span of days runs from the first day up to,
// but not including, the day after the last, and a slot runs from second 0 to second 59 of its
// minute. Plain counts go through countOf(), whole bookings through bookingsOf(), and the other
// reads build their own result types. No method keeps state between calls; each opens its queries
// on the session and returns finished values.
int countOf(const store::DataSession &session, const QString &statement, const QVariantList &params)
{
    store::Query q(session, statement, params);
    return q.next() ? q.value(0).toInt() : 0;
}

// bookingsOf() reads these columns by position, so their order here and the indexes there must
// change together.
const QString BookingColumns = QStringLiteral("dt, proccode, execcode, patcode, length, money");

// Expects a query that selects BookingColumns and has not been advanced yet, since rows already
// passed are lost to the list. A null number becomes 0, and any money value other than 0 counts as
// true.
QList<StoredBooking> bookingsOf(store::Query &q)
{
    QList<StoredBooking> out;
    while (q.next()) {
        StoredBooking b;
        b.dt = stored::momentOf(q.value(0));
        b.proccode = q.value(1).toInt();
        b.execcode = q.value(2).toInt();
        b.patcode = q.value(3).toInt();
        b.length = q.value(4).toInt();
        b.money = q.value(5).toInt() != 0;
        out.append(b);
    }
    return out;
}

} // namespace

// Days and slots without bookings get no entry, so a caller has to take a missing one as 0.
QList<SlotCount> ClinicData::slotCounts(int execcode, int proccode, const QDate &first, const QDate &last) const
{
    // Grouped by the stored start, so that the seek along (execcode, proccode, dt) needs no sort; starts of one
    // minute fall into one slot below.
    store::Query q(session(),
        QStringLiteral("SELECT dt, count(*) FROM schedule WHERE execcode = ? AND proccode = ? AND dt >= ? "
                       "AND dt < ? GROUP BY dt"),
        {execcode, proccode, stored::day(first), stored::day(last.addDays(1))});
    QList<SlotCount> out;
    while (q.next()) {
        const QString dt = q.value(0).toString();
        const QDate day = stored::dayOf(dt);
        const QString slot = stored::slotOf(dt);
        const int n = q.value(1).toInt();
        // Only the last entry is compared, which works because starts of one minute arrive next to
        // each other. Starts at 09:30:00 with 2 bookings and 09:30:15 with 1 end as one entry for
        // 09:30 with a count of 3.
        if (!out.isEmpty() && out.last().day == day && out.last().slot == slot)
            out.last().count += n;
        else
            out.append({day, slot, n});
    }
    return out;
}

int ClinicData::patientAtSlot(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return countOf(session(),
        QStringLiteral("SELECT count(*) FROM schedule WHERE execcode = ? AND proccode = ? AND dt >= ? "
                       "AND dt <= ? AND patcode = ?"),
        {execcode, proccode, stored::at(day, slot, 0), stored::at(day, slot, 59), patcode});
}

// Counts bookings that start within the minute, not those still running: one that began at 09:30
// is not counted at 10:00, whatever its length.
int ClinicData::executorAtSlot(int execcode, const QDate &day, const QString &slot) const
{
    return countOf(session(),
        QStringLiteral("SELECT count(*) FROM schedule WHERE execcode = ? AND dt >= ? AND dt <= ?"),
        {execcode, stored::at(day, slot, 0), stored::at(day, slot, 59)});
}

int ClinicData::pairAtSlot(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return countOf(session(),
        QStringLiteral("SELECT count(*) FROM schedule WHERE execcode = ? AND proccode = ? AND dt >= ? AND dt <= ?"),
        {execcode, proccode, stored::at(day, slot, 0), stored::at(day, slot, 59)});
}

// Starts keep their seconds and come in no set order; two bookings at the same start give two
// entries.
QList<QDateTime> ClinicData::patientStarts(int patcode, int proccode) const
{
    store::Query q(
        session(), QStringLiteral("SELECT dt FROM schedule WHERE patcode = ? AND proccode = ?"), {patcode, proccode});
    QList<QDateTime> out;
    while (q.next())
        out.append(stored::momentOf(q.value(0)));
    return out;
}

QList<StoredBooking> ClinicData::patientDay(int patcode, const QDate &day) const
{
    // The upper bound is the next day and is excluded, so for 5 March a booking at 23:59:59 is
    // read and one at 00:00 on 6 March is not.
    store::Query q(session(),
        QStringLiteral("SELECT %1 FROM schedule WHERE patcode = ? AND dt >= ? AND dt < ?").arg(BookingColumns),
        {patcode, stored::day(day), stored::day(day.addDays(1))});
    return bookingsOf(q);
}

int ClinicData::procedureDay(int proccode, const QDate &day) const
{
    return countOf(session(), QStringLiteral("SELECT count(*) FROM schedule WHERE proccode = ? AND dt >= ? AND dt < ?"),
        {proccode, stored::day(day), stored::day(day.addDays(1))});
}

// The inner join drops a booking whose patient is no longer stored, so the list can be shorter
// than the count pairAtSlot() gives for the same slot. Stored order settles ties between patients
// of one name.
QList<CellBooking> ClinicData::cellBookings(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    store::Query q(session(),
        QStringLiteral("SELECT p.name, p.endtime, p.passtype, s.length, s.money FROM schedule s "
                       "JOIN patients p ON p.code = s.patcode WHERE s.execcode = ? AND s.proccode = ? "
                       "AND s.dt >= ? AND s.dt <= ? ORDER BY p.name, %1")
            .arg(store::storedOrder(QStringLiteral("s"))),
        {execcode, proccode, stored::at(day, slot, 0), stored::at(day, slot, 59)});
    QList<CellBooking> out;
    while (q.next()) {
        CellBooking b;
        b.name = q.value(0).toString();
        b.voucherEnd = stored::momentOf(q.value(1));
        b.passtype = q.value(2).toString();
        b.length = q.value(3).toInt();
        b.money = q.value(4).toInt() != 0;
        out.append(b);
    }
    return out;
}

// The second half leaves out the patient's own rows because the first half has already read them;
// without that test UNION ALL would return a booking of this patient with this executor twice. The
// slot narrows the second half alone, so the patient's bookings come back at every time of day.
QList<StoredBooking> ClinicData::seriesBookings(
    int patcode, int execcode, const QDate &first, const QDate &last, const std::optional<QString> &slot) const
{
    // Two indexed reads rather than one OR over the whole table; the slot time is compared along the
    // executor's index, whose entries hold the start.
    QVariantList params {patcode, execcode, stored::day(first), stored::day(last.addDays(1)), patcode};
    QString atSlot;
    if (slot) {
        atSlot = QStringLiteral(" AND substr(dt, 12, 5) = ?");
        // Values bind by position, and the slot's placeholder closes the statement, so it has to
        // be appended last.
        params << *slot;
    }
    store::Query q(session(),
        QStringLiteral("SELECT %1 FROM schedule WHERE patcode = ? UNION ALL SELECT %1 FROM schedule "
                       "WHERE execcode = ? AND dt >= ? AND dt < ? AND patcode <> ?%2")
            .arg(BookingColumns, atSlot),
        params);
    return bookingsOf(q);
}

QList<PatientStart> ClinicData::pairBookings(
    qint64 execcode, qint64 proccode, const QDate &first, const QDate &last) const
{
    // Two reads rather than a join: `patients` has no index on its code, and a join looks each booking's patient up
    // by scanning the whole register.
    const QString pairInPeriod = QStringLiteral("execcode = ? AND proccode = ? AND dt >= ? AND dt < ?");
    const QVariantList params {execcode, proccode, stored::day(first), stored::day(last.addDays(1))};
    // Keyed by code, so a booking gives at most one entry even if two `patients` rows shared a
    // code; the name read last would then stand.
    QHash<qint64, QString> names;
    {
        store::Query q(session(),
            QStringLiteral("SELECT code, name FROM patients WHERE code IN (SELECT patcode FROM schedule WHERE %1)")
                .arg(pairInPeriod),
            params);
        while (q.next())
            names.insert(q.value(0).toLongLong(), q.value(1).toString().trimmed());
    }
    // Uses the same condition and the same values as the subquery above, so that the names
    // gathered there are those of the patients met here.
    store::Query q(session(), QStringLiteral("SELECT patcode, dt FROM schedule WHERE %1").arg(pairInPeriod), params);
    QList<PatientStart> out;
    while (q.next()) {
        const auto name = names.constFind(q.value(0).toLongLong());
        if (name != names.constEnd()) // a booking of a patient removed since belongs to nobody on the list
            out.append({name.key(), *name, stored::momentOf(q.value(1))});
    }
    return out;
}

qint64 ClinicData::tableVersion(const QString &table) const
{
    return store::tableVersion(session(), table);
}

} // namespace clinic
