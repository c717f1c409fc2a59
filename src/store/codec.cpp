// The stored text forms of days, date-times and slot times.
#include "store/codec.h"

#include "store/digits.h"

namespace store::codec {

namespace {

// Reads by position: the forms are fixed, and this is many times cheaper than a format parser.
bool hasDayShape(const QString &text)
{
    // Longer texts pass too, so that dateTimeOf() can hand over a whole date-time for its first
    // ten characters; the size test comes first, as at() must stay in range.
    return text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-');
}

bool hasDateTimeShape(const QString &text)
{
    return text.size() == 19 && hasDayShape(text) && text.at(10) == QLatin1Char(' ') && text.at(13) == QLatin1Char(':')
        && text.at(16) == QLatin1Char(':');
}

QDate dayOfText(const QString &text)
{
    if (!hasDayShape(text))
        return QDate::fromString(text, dayForm());
    // A digit missing anywhere makes no date ('20x2-03-05' is not the year -1).
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // An impossible day such as 2027-02-30 gives an invalid QDate, which dateTimeOf() tests for.
    return QDate(year, month, day);
}

} // namespace

QString dayForm()
{
    return QStringLiteral("yyyy-MM-dd");
}

QString dateTimeForm()
{
    return QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

QString dayText(const QDate &day)
{
    return day.isValid() ? day.toString(dayForm()) : QString();
}

QDate dayOf(const QVariant &stored)
{
    return stored.isNull() ? QDate() : dayOfText(stored.toString());
}

QString dateTimeText(const QDateTime &at)
{
    return at.isValid() ? at.toString(dateTimeForm()) : QString();
}

QDateTime dateTimeOf(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    if (!hasDateTimeShape(text))
        return QDateTime::fromString(text, dateTimeForm());
    const QDate date = dayOfText(text);
    // A missing digit or an hour of 24 makes this time invalid, and the check below then turns the
    // whole value into an empty QDateTime.
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

// The slot goes in as given: 2027-01-02, 08:30 and 5 give 2027-01-02 08:30:05.
QString slotText(const QDate &day, const QString &slot, int seconds)
{
    if (!day.isValid())
        return {};
    return dayText(day) + QLatin1Char(' ') + slot + QStringLiteral(":%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

// Needs only the sixteen characters up to the minutes and does not check the day or the seconds:
// 2027-01-02 08:30:05 gives 08:30, while an hour of 24 or a missing digit gives an empty string.
QString slotOf(const QVariant &stored)
{
    const QString text = stored.toString();
    if (text.size() < 16 || text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':'))
        return {};
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
    return hour < 0 || minute < 0 || !QTime::isValid(hour, minute, 0) ? QString() : text.mid(11, 5);
}

} // namespace store::codec
