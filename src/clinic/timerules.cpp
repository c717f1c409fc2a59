// The rules of time: version in force, slot times, day codes, minutes between slots, series stepping and month ends.
// The board calls these for every cell, so texts are taken apart by position rather than by format parsers.
#include "clinic/timerules.h"

#include "store/digits.h"

namespace clinic {

using store::digitsAt;

namespace {

// Minutes after midnight of a slot time, or -1 when the text is no slot time.
int slotMinutes(const QString &slot)
{
    // The length is tested first, so the reads by position below stay inside the text. "9:30" is
    // refused for having four characters.
    if (slot.size() != 5 || slot.at(2) != QLatin1Char(':'))
        return -1;
    const int hours = digitsAt(slot, 0, 2);
    const int minutes = digitsAt(slot, 3, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return -1;
    // "09:30" gives 9 * 60 + 30 = 570; the greatest result is 1439, for "23:59".
    return hours * 60 + minutes;
}

// Writes from the last digit back, with leading zeros: 7 in two places gives "07". The value must
// not be negative, `out` needs room for `count` characters, and higher digits that do not fit are
// dropped.
void putDigits(QChar *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

// Day, month and year of a "dd.MM.yyyy" text starting at `from`; invalid when the text is not in that form.
QDate dateAt(const QString &text, int from)
{
    // The length is not tested here: callers make sure that ten characters follow from `from`.
    if (text.at(from + 2) != QLatin1Char('.') || text.at(from + 5) != QLatin1Char('.'))
        return {};
    const int day = digitsAt(text, from, 2);
    const int month = digitsAt(text, from + 3, 2);
    const int year = digitsAt(text, from + 6, 4);
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day); // invalid for a day that does not exist
}

} // namespace

QDate versionInForce(const QList<TimetableRow> &rows, const QDate &day)
{
    QDate best;
    for (const TimetableRow &row : rows) {
        // Rows without a date are passed over, and the order of the rows does not matter. With
        // versions of 1 January and 1 March, 15 February gives 1 January and 1 March already gives
        // the new one.
        if (row.fromdate.isValid() && row.fromdate <= day && (!best.isValid() || row.fromdate > best))
            best = row.fromdate;
    }
    return best;
}

QList<TimetableRow> rowsInForce(const QList<TimetableRow> &rows, const QDate &day)
{
    QList<TimetableRow> result;
    const QDate version = versionInForce(rows, day);
    // Two invalid dates compare equal, so without this return the rows that have no date would be
    // taken as the version in force.
    if (!version.isValid())
        return result;
    for (const TimetableRow &row : rows) {
        if (row.fromdate == version)
            result.append(row);
    }
    return result;
}

QStringList beginTimesInForce(const QList<TimetableRow> &rows, const QDate &day)
{
    QStringList result;
    const QDate version = versionInForce(rows, day);
    if (!version.isValid())
        return result;
    for (const TimetableRow &row : rows) {
        if (row.fromdate == version)
            result.append(row.begintime);
    }
    return result;
}

bool slotExists(const QList<TimetableRow> &rows, const QDate &day, const QString &slot)
{
    // Asks whether a length was found, not what it is, so a row of length 0 still counts as a
    // slot.
    return lengthInForce(rows, day, slot).has_value();
}

std::optional<int> lengthInForce(const QList<TimetableRow> &rows, const QDate &day, const QString &slot)
{
    const QDate version = versionInForce(rows, day);
    if (!version.isValid())
        return std::nullopt;
    for (const TimetableRow &row : rows) {
        // The slot is compared as text, so "9:30" does not match a row at "09:30".
        if (row.fromdate == version && row.begintime == slot)
            return row.length;
    }
    return std::nullopt;
}

QDate latestVersion(const QList<TimetableRow> &rows)
{
    QDate latest;
    for (const TimetableRow &row : rows) {
        if (row.fromdate.isValid() && (!latest.isValid() || row.fromdate > latest))
            latest = row.fromdate;
    }
    return latest;
}

QString dateText(const QDate &day)
{
    // The year has four places, so years outside 1 to 9999 give an empty text instead of a
    // shortened number.
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return {};
    // Filled with dots at first, so the separators at positions 2 and 5 are in place and only
    // digits are written.
    QString text(10, QLatin1Char('.'));
    QChar *out = text.data();
    putDigits(out, day.day(), 2);
    putDigits(out + 3, day.month(), 2);
    putDigits(out + 6, day.year(), 4);
    return text;
}

QDate dateFromText(const QString &text)
{
    if (text.size() != 10)
        return {};
    return dateAt(text, 0);
}

QString dateTimeText(const QDateTime &dt)
{
    const QString date = dateText(dt.date());
    if (date.isEmpty() || !dt.time().isValid())
        return {};
    QString text = date + QStringLiteral(" 00:00:00");
    QChar *out = text.data() + 11;
    const QTime t = dt.time();
    putDigits(out, t.hour(), 2);
    putDigits(out + 3, t.minute(), 2);
    putDigits(out + 6, t.second(), 2);
    return text;
}

QDateTime dateTimeFromText(const QString &text)
{
    // Ten characters of date, a blank and eight of time make 19. The length comes first because
    // at() needs a position inside the text.
    if (text.size() != 19 || text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':')
        || text.at(16) != QLatin1Char(':'))
        return {};
    const QDate day = dateAt(text, 0);
    const int hours = digitsAt(text, 11, 2);
    const int minutes = digitsAt(text, 14, 2);
    const int seconds = digitsAt(text, 17, 2);
    if (!day.isValid() || hours < 0 || minutes < 0 || seconds < 0)
        return {};
    const QTime time(hours, minutes, seconds);
    // Catches numbers that are no time of day, such as 24:00:00.
    if (!time.isValid())
        return {};
    return QDateTime(day, time);
}

QDate dayOf(const QDateTime &dt)
{
    return dt.date();
}

QString slotTimeOf(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    const QTime t = dt.time();
    QString slot(5, QLatin1Char(':'));
    putDigits(slot.data(), t.hour(), 2);
    putDigits(slot.data() + 3, t.minute(), 2);
    return slot;
}

bool isSlotTime(const QString &slot)
{
    return slotMinutes(slot) >= 0;
}

QDateTime dateTimeAt(const QDate &day, const QString &slot)
{
    const int minutes = slotMinutes(slot);
    if (!day.isValid() || minutes < 0)
        return {};
    // Splits the minutes again: 570 gives hour 9 and minute 30.
    return QDateTime(day, QTime(minutes / 60, minutes % 60, 0));
}

QString dayCode(const QDate &day)
{
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return {};
    // Nine letters "d", of which the last eight are overwritten: 5 March 2024 gives "d20240305".
    QString code(9, QLatin1Char('d'));
    QChar *out = code.data() + 1;
    putDigits(out, day.year(), 4);
    putDigits(out + 4, day.month(), 2);
    putDigits(out + 6, day.day(), 2);
    return code;
}

QDate dayOfCode(const QString &code)
{
    if (code.size() != 9 || (code.at(0) != QLatin1Char('d') && code.at(0) != QLatin1Char('D')))
        return {};
    const int year = digitsAt(code, 1, 4);
    const int month = digitsAt(code, 5, 2);
    const int day = digitsAt(code, 7, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // A day that does not exist, as in "d20240230", comes out invalid.
    return QDate(year, month, day);
}

std::optional<int> minutesBetween(const QString &from, const QString &to)
{
    const int a = slotMinutes(from);
    const int b = slotMinutes(to);
    if (a < 0 || b < 0)
        return std::nullopt;
    // Both times count as the same day: from "23:30" to "00:15" is 15 - 1410 = -1395, not 45.
    return b - a;
}

Frequency frequencyOf(const QString &text)
{
    // Only the outer blanks go; two blanks between the words lead to Other.
    const QString f = text.trimmed().toUpper();
    if (f.startsWith(QStringLiteral("КАЖДЫЙ ДЕНЬ")))
        return Frequency::EveryDay;
    if (f.startsWith(QStringLiteral("ЧЕРЕЗ ДЕНЬ")))
        return Frequency::EveryOtherDay;
    return Frequency::Other;
}

QDate nextDayOfSeries(Frequency frequency, const QDate &day)
{
    if (!day.isValid())
        return {};
    const int weekday = day.dayOfWeek();
    // Two days after a Friday would be a Sunday, so the step is three, to Monday. A Saturday goes
    // on to Tuesday. From the other weekdays two days do not reach a Sunday.
    if (frequency == Frequency::EveryOtherDay)
        return day.addDays(weekday == Qt::Friday || weekday == Qt::Saturday ? 3 : 2);
    return day.addDays(weekday == Qt::Saturday ? 2 : 1);
}

QDate nextDayOfSeries(const QString &frequency, const QDate &day)
{
    return nextDayOfSeries(frequencyOf(frequency), day);
}

bool isSunday(const QDate &day)
{
    return day.isValid() && day.dayOfWeek() == Qt::Sunday;
}

QDate last_day(int month, int year)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    // Going through the next month's first day settles month lengths and leap years: for February
    // 2024, 1 March less one day is 29 February.
    return first.addMonths(1).addDays(-1);
}

} // namespace clinic
