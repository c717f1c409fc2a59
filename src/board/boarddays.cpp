// The board's stored forms of a day and of a date-time, as its SQL binds them against the tables' text.
#include "board/boarddays.h"

namespace board {

QString BoardDays::storedDay(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString BoardDays::storedAt(const QDate &day, const QString &slot, int seconds)
{
    return storedDay(day) + QLatin1Char(' ') + slot + QStringLiteral(":%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace board
