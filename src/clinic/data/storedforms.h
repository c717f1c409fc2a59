// Private to the clinic's data layer: the stored forms of the values its statements bind and read.
#pragma once

#include "store/digits.h"
#include "store/schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace clinic::stored {

// A day "yyyy-MM-dd"; a null text for an invalid day.
inline QString day(const QDate &day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// A start at the slot time "HH:mm" of the day, with its seconds: "yyyy-MM-dd HH:mm:ss".
inline QString at(const QDate &d, const QString &slot, int seconds)
{
    return day(d) + QLatin1Char(' ') + slot + QStringLiteral(":%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

// The slot time "HH:mm" of a stored start.
inline QString slotOf(const QString &storedStart)
{
    return storedStart.mid(11, 5);
}

// The day of a stored date or of a stored start; invalid when null or malformed.
inline QDate dayOf(const QVariant &stored)
{
    const QString text = stored.toString();
    const int y = store::digitsAt(text, 0, 4), m = store::digitsAt(text, 5, 2), d = store::digitsAt(text, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// A stored start; invalid when null or malformed.
inline QDateTime momentOf(const QVariant &stored)
{
    static const store::FieldDef field = store::FieldDef::dateTime(QStringLiteral("dt"));
    return stored.isNull() ? QDateTime() : store::fromStored(field, stored).toDateTime();
}

// A stored text filled to the field's width, as a cursor reads it.
inline QString filled(const QVariant &stored, int width)
{
    return store::fromStored(store::FieldDef::text(QStringLiteral("t"), width), stored).toString();
}

inline QString trimmedRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace clinic::stored
