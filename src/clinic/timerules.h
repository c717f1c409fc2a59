// The rules of time shared by the board, the booking rules and the timetables form: the timetable version in
// force on a day, slot times of date-times, day codes, minutes between slot times, the stepping of a series and
// month ends.
// Pure functions over values; nothing here touches the database.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace clinic {

// One timetable row of a pair, as far as the rules of time need it.
struct TimetableRow
{
    QString begintime; // slot time "HH:mm"
    int length = 0; // minutes
    QDate fromdate; // first day of the row's version
};

// The greatest fromdate among the rows that is not later than the day; invalid when no version has begun.
QDate versionInForce(const QList<TimetableRow> &rows, const QDate &day);
// The rows of the version in force on the day, in their given order; empty when no version has begun.
QList<TimetableRow> rowsInForce(const QList<TimetableRow> &rows, const QDate &day);
// The begin times of the rows in force, in their given order.
QStringList beginTimesInForce(const QList<TimetableRow> &rows, const QDate &day);
// True when a row in force on the day has exactly this slot time.
bool slotExists(const QList<TimetableRow> &rows, const QDate &day, const QString &slot);
// The length of the first row in force on the day with this slot time; empty when there is none.
std::optional<int> lengthInForce(const QList<TimetableRow> &rows, const QDate &day, const QString &slot);
// The greatest fromdate of all rows, with no day limit; invalid for no rows.
QDate latestVersion(const QList<TimetableRow> &rows);

// Date text "dd.MM.yyyy" and date-time text "dd.MM.yyyy HH:mm:ss"; empty for an invalid value, and an invalid
// value for a text that is not in that form.
QString dateText(const QDate &day);
QDate dateFromText(const QString &text);
QString dateTimeText(const QDateTime &dt);
QDateTime dateTimeFromText(const QString &text);

// The day of a date-time: its date part.
QDate dayOf(const QDateTime &dt);
// The slot time of a date-time: its hours and minutes "HH:mm", the seconds dropped; empty when invalid.
QString slotTimeOf(const QDateTime &dt);
// True for a text of two-digit hours 00-23, a colon and two-digit minutes 00-59.
bool isSlotTime(const QString &slot);
// The date-time of a day at a slot time, seconds 0; invalid when the day or the slot time is.
QDateTime dateTimeAt(const QDate &day, const QString &slot);

// Day code "d" + yyyyMMdd, and the day of a day code whose first letter is "d" or "D"; invalid for other texts.
QString dayCode(const QDate &day);
QDate dayOfCode(const QString &code);

// Minutes from one slot time to another, negative when the second is the earlier; empty when either is no
// slot time.
std::optional<int> minutesBetween(const QString &from, const QString &to);

// A prescription's frequency, read from its text without regard to blanks at both ends and to case; a text that
// begins with one of the two words counts as that one.
enum class Frequency
{
    EveryDay, // "каждый день"
    EveryOtherDay, // "через день"
    Other // "неважно" and anything else: no stepping is demanded
};
Frequency frequencyOf(const QString &text);

// The next day of a series after the day: every day skips from Saturday to Monday, every other day goes on two
// days, three from a Friday or a Saturday. Other steps like every day, as a series booking does.
QDate nextDayOfSeries(Frequency frequency, const QDate &day);
QDate nextDayOfSeries(const QString &frequency, const QDate &day);

bool isSunday(const QDate &day);

// The last day of a month: the 1st of the month, one month later, less one day. An invalid month or year gives
// an invalid date.
QDate last_day(int month, int year);

} // namespace clinic
