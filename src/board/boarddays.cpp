// The board's rules of days: day codes, slot times of date-times, frequencies and the stepping of a series.
#include "board/boarddays.h"

#include "clinic/timerules.h"

namespace board {

QString BoardDays::dayCode(const QDate &day)
{
    return clinic::dayCode(day);
}

QDate BoardDays::dayOfCode(const QString &code)
{
    return clinic::dayOfCode(code);
}

QString BoardDays::slotOf(const QDateTime &dt)
{
    return clinic::slotTimeOf(dt);
}

QDateTime BoardDays::at(const QDate &day, const QString &slot)
{
    return clinic::dateTimeAt(day, slot);
}

QString BoardDays::storedDay(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString BoardDays::storedAt(const QDate &day, const QString &slot, int seconds)
{
    return storedDay(day) + QLatin1Char(' ') + slot + QStringLiteral(":%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace board
