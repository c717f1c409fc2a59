// The bookings as `schedule` stores them now, read through the session's connection.
#include "board/storedbookings.h"

namespace board {

// Passes each booking question, arguments unchanged, to one query of m_queries and returns the
// answer as it comes. Nothing is checked or remembered at this level, so what an empty slot or an
// invalid day yields is decided by the query alone.
int StoredBookings::inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return m_queries.patientAtSlot(patcode, execcode, proccode, day, slot);
}

int StoredBookings::atSlot(int execcode, const QDate &day, const QString &slot) const
{
    return m_queries.executorAtSlot(execcode, day, slot);
}

QList<QDateTime> StoredBookings::starts(int patcode, int proccode) const
{
    return m_queries.patientStarts(patcode, proccode);
}

QList<Booking> StoredBookings::patientDay(int patcode, const QDate &day) const
{
    return m_queries.patientDay(patcode, day);
}

int StoredBookings::procedureDay(int proccode, const QDate &day) const
{
    return m_queries.procedureDay(proccode, day);
}

} // namespace board
