// The board's stored forms of a day and of a date-time, as its SQL binds them against the tables' text.
#pragma once

#include <QDate>
#include <QString>

namespace board {

struct BoardDays
{
    static QString storedDay(const QDate &day); // 2012-03-05, as the database holds a day
    static QString storedAt(const QDate &day, const QString &slot, int seconds = 0); // 2012-03-05 09:05:00
};

} // namespace board
