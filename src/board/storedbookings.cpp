// The bookings as `schedule` stores them now, read through the session's connection.
#include "board/storedbookings.h"

#include "board/boarddays.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace board {

namespace {
QDateTime readDateTime(const QVariant &stored)
{
    return QDateTime::fromString(stored.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

int StoredBookings::count(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = store::sql::exec(m_db, sql, params);
    return q.next() ? q.value(0).toInt() : 0;
}

int StoredBookings::inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return count(QStringLiteral("SELECT count(*) FROM schedule WHERE patcode = ? AND proccode = ? AND execcode = ? "
                                "AND dt >= ? AND dt <= ?"),
        {patcode, proccode, execcode, BoardDays::storedAt(day, slot), BoardDays::storedAt(day, slot, 59)});
}

int StoredBookings::atSlot(int execcode, const QDate &day, const QString &slot) const
{
    return count(QStringLiteral("SELECT count(*) FROM schedule WHERE execcode = ? AND dt >= ? AND dt <= ?"),
        {execcode, BoardDays::storedAt(day, slot), BoardDays::storedAt(day, slot, 59)});
}

QList<QDateTime> StoredBookings::starts(int patcode, int proccode) const
{
    QSqlQuery q = store::sql::exec(
        m_db, QStringLiteral("SELECT dt FROM schedule WHERE patcode = ? AND proccode = ?"), {patcode, proccode});
    QList<QDateTime> out;
    while (q.next())
        out.append(readDateTime(q.value(0)));
    return out;
}

QList<Booking> StoredBookings::patientDay(int patcode, const QDate &day) const
{
    QSqlQuery q = store::sql::exec(m_db,
        QStringLiteral("SELECT dt, proccode, execcode, length, money FROM schedule "
                       "WHERE patcode = ? AND dt >= ? AND dt < ?"),
        {patcode, BoardDays::storedDay(day), BoardDays::storedDay(day.addDays(1))});
    QList<Booking> out;
    while (q.next()) {
        Booking b;
        b.dt = readDateTime(q.value(0));
        b.proccode = q.value(1).toInt();
        b.execcode = q.value(2).toInt();
        b.patcode = patcode;
        b.length = q.value(3).toInt();
        b.money = q.value(4).toInt() != 0;
        out.append(b);
    }
    return out;
}

int StoredBookings::procedureDay(int proccode, const QDate &day) const
{
    return count(QStringLiteral("SELECT count(*) FROM schedule WHERE proccode = ? AND dt >= ? AND dt < ?"),
        {proccode, BoardDays::storedDay(day), BoardDays::storedDay(day.addDays(1))});
}

} // namespace board
