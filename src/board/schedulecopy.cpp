// The working copy `schedule1` of a series booking: the stored bookings the rules read, plus the series' own.
#include "board/schedulecopy.h"

#include "board/boarddays.h"
#include "clinic/timerules.h"
#include "store/datasession.h"
#include "store/queries.h"

namespace board {

namespace {
// Keeps a series' bookings twice: in the `schedule1` cursor and in m_rows, which all the counting
// methods scan. The constructor fills both from one query, and add extends both so that later
// checks see the series' earlier bookings. A booking matches a slot when its date is equal and
// clinic::slotTimeOf gives the same text.
bool sameSlot(const QDateTime &dt, const QDate &day, const QString &slot)
{
    return dt.date() == day && clinic::slotTimeOf(dt) == slot;
}
} // namespace

ScheduleCopy::ScheduleCopy(store::DataSession &session, int patcode, int execcode, const QDate &first,
    const QDate &last, const std::optional<QString> &slot)
{
    using store::FieldDef;
    // The order of these fields is the order of the values in the rows built below and in add;
    // change all three together.
    const QList<FieldDef> fields {FieldDef::dateTime(QStringLiteral("dt")),
        FieldDef::integer(QStringLiteral("proccode")), FieldDef::integer(QStringLiteral("execcode")),
        FieldDef::integer(QStringLiteral("patcode")), FieldDef::integer(QStringLiteral("length")),
        FieldDef::logical(QStringLiteral("money"))};
    m_rows = store::Queries(session.connection()).seriesBookings(patcode, execcode, first, last, slot);
    QList<QVariantList> rows;
    rows.reserve(m_rows.size());
    for (const Booking &b : std::as_const(m_rows))
        rows.append({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
    m_cursor = &store::valuesTable(session, QStringLiteral("schedule1"), fields, rows);
    m_cursor->setBuffering(store::Buffering::OptimisticTable);
    // Spare room for 32 added bookings before the vector has to grow; more still fit.
    m_rows.reserve(m_rows.size() + 32);
}

void ScheduleCopy::add(const Booking &b)
{
    // Both copies must get the booking: without the append to m_rows, the counts would ignore it.
    m_cursor->appendRow({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
    m_rows.append(b);
}

int ScheduleCopy::inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [&](const Booking &b) {
        return b.patcode == patcode && b.execcode == execcode && b.proccode == proccode && sameSlot(b.dt, day, slot);
    }));
}

int ScheduleCopy::atSlot(int execcode, const QDate &day, const QString &slot) const
{
    // Counts across all patients and procedures, unlike inCell. If the copy was made for one slot,
    // other slots hold only the patient's own rows, so ask only about that slot.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
        [&](const Booking &b) { return b.execcode == execcode && sameSlot(b.dt, day, slot); }));
}

QList<QDateTime> ScheduleCopy::starts(int patcode, int proccode) const
{
    // Stored bookings come first, then added ones in the order of adding; equal times are kept,
    // not merged.
    QList<QDateTime> out;
    for (const Booking &b : m_rows) {
        if (b.patcode == patcode && b.proccode == proccode)
            out.append(b.dt);
    }
    return out;
}

QList<Booking> ScheduleCopy::patientDay(int patcode, const QDate &day) const
{
    QList<Booking> out;
    for (const Booking &b : m_rows) {
        if (b.patcode == patcode && b.dt.date() == day)
            out.append(b);
    }
    return out;
}

int ScheduleCopy::procedureDay(int proccode, const QDate &day) const
{
    // The copy holds only the rows the series' rules read; the free quota is counted in `schedule` itself.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
        [&](const Booking &b) { return b.proccode == proccode && b.dt.date() == day; }));
}

} // namespace board
