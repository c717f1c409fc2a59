// Bookings held in memory, judged as the rules judge `schedule`.
#include "board/bookinglist.h"

#include "clinic/timerules.h"

#include <algorithm>

namespace board {

namespace {
// The slot is compared as text, so it must be spelled as slotTimeOf spells it; another spelling of
// the same time does not match.
bool sameSlot(const QDateTime &dt, const QDate &day, const QString &slot)
{
    return dt.date() == day && clinic::slotTimeOf(dt) == slot;
}
} // namespace

BookingList::BookingList(const QList<Booking> &rows) : m_rows(rows.cbegin(), rows.cend())
{
    // Only room to grow: a longer series still fits, at the cost of a reallocation.
    m_rows.reserve(m_rows.size() + 32); // room for a series' own days
}

int BookingList::inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [&](const Booking &b) {
        return b.patcode == patcode && b.execcode == execcode && b.proccode == proccode && sameSlot(b.dt, day, slot);
    }));
}

// Procedure and patient are left out on purpose: two patients with one executor at 09:00 for
// different procedures count as 2.
int BookingList::atSlot(int execcode, const QDate &day, const QString &slot) const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
        [&](const Booking &b) { return b.execcode == execcode && sameSlot(b.dt, day, slot); }));
}

// The starts come in the order held, not by date, so a caller that needs them in sequence must
// sort them.
QList<QDateTime> BookingList::starts(int patcode, int proccode) const
{
    QList<QDateTime> out;
    for (const Booking &b : m_rows) {
        if (b.patcode == patcode && b.proccode == proccode)
            out.append(b.dt);
    }
    return out;
}

// A booking belongs to the day it starts on, even if its length runs past midnight.
QList<Booking> BookingList::patientDay(int patcode, const QDate &day) const
{
    QList<Booking> out;
    for (const Booking &b : m_rows) {
        if (b.patcode == patcode && b.dt.date() == day)
            out.append(b);
    }
    return out;
}

int BookingList::procedureDay(int proccode, const QDate &day) const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
        [&](const Booking &b) { return b.proccode == proccode && b.dt.date() == day; }));
}

} // namespace board
