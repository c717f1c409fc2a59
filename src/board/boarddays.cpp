// The board's rules of days: day codes, slot times of date-times, frequencies and the stepping of a series.
#include "board/boarddays.h"

namespace board {

QString BoardDays::dayCode(const QDate &day)
{
    return QLatin1Char('d') + day.toString(QStringLiteral("yyyyMMdd"));
}

QDate BoardDays::dayOfCode(const QString &code)
{
    if (code.size() < 9 || (code.at(0) != QLatin1Char('d') && code.at(0) != QLatin1Char('D')))
        return {};
    return QDate::fromString(code.mid(7, 2) + QLatin1Char('.') + code.mid(5, 2) + QLatin1Char('.') + code.mid(1, 4),
        QStringLiteral("dd.MM.yyyy"));
}

QString BoardDays::slotOf(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("HH:mm"));
}

QDateTime BoardDays::at(const QDate &day, const QString &slot)
{
    return QDateTime(day, QTime::fromString(slot, QStringLiteral("HH:mm")));
}

QString BoardDays::storedDay(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString BoardDays::storedAt(const QDate &day, const QString &slot, int seconds)
{
    return storedDay(day) + QLatin1Char(' ') + slot + QStringLiteral(":%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

BoardDays::Frequency BoardDays::frequency(const QString &text)
{
    const QString f = text.trimmed().toUpper();
    if (f.startsWith(QStringLiteral("КАЖДЫЙ ДЕНЬ")))
        return Frequency::EveryDay;
    if (f.startsWith(QStringLiteral("ЧЕРЕЗ ДЕНЬ")))
        return Frequency::EveryOtherDay;
    return Frequency::None;
}

QDate BoardDays::next(Frequency rule, const QDate &day)
{
    const int weekday = day.dayOfWeek();
    if (rule == Frequency::EveryOtherDay)
        return day.addDays(weekday == Qt::Friday || weekday == Qt::Saturday ? 3 : 2);
    return day.addDays(weekday == Qt::Saturday ? 2 : 1);
}

} // namespace board
