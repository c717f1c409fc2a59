// The board's rules of days: day codes, slot times of date-times, frequencies and the stepping of a series.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace board {

struct BoardDays
{
    static QString dayCode(const QDate &day); // d20120305
    static QDate dayOfCode(const QString &code); // either case of the first letter; invalid otherwise
    static QString slotOf(const QDateTime &dt); // 09:05
    static QDateTime at(const QDate &day, const QString &slot); // the day at the slot time, 0 seconds
    static QString storedDay(const QDate &day); // 2012-03-05, as the database holds a day
    static QString storedAt(const QDate &day, const QString &slot, int seconds = 0); // 2012-03-05 09:05:00
};

} // namespace board
