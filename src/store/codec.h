// The text forms the database file holds for days, date-times and slot times: the one place that knows them.
// They are fixed-width and order as the values do, so that SQL ranges and sorts on the texts follow the days.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace store::codec {

// The forms as format strings, for parsing text that may or may not be stored (a value typed into a field).
QString dayForm(); // yyyy-MM-dd
QString dateTimeForm(); // yyyy-MM-dd HH:mm:ss

// "2012-03-05"; empty for an invalid day.
QString dayText(const QDate &day);

// The day of a stored day or of a stored date-time (its first ten characters); invalid for NULL or a malformed text.
QDate dayOf(const QVariant &stored);

// "2012-03-05 09:05:00", whole seconds; empty for an invalid date-time.
QString dateTimeText(const QDateTime &at);

// The date-time of a stored text; invalid for NULL or a malformed date or time (never the midnight of its date).
QDateTime dateTimeOf(const QVariant &stored);

// The stored start of a slot "HH:mm" on a day at the given second: "2012-03-05 09:05:59". Empty for an invalid day.
QString slotText(const QDate &day, const QString &slot, int seconds = 0);

// The slot "HH:mm" of a stored date-time; empty when the text holds no well-formed time.
QString slotOf(const QVariant &stored);

} // namespace store::codec
