// Private to the clinic's data layer: the stored forms of the values its statements bind and read.
#pragma once

#include "store/codec.h"
#include "store/schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace clinic::stored {

// A day "yyyy-MM-dd"; empty for an invalid day.
inline QString day(const QDate &day)
{
    return store::codec::dayText(day);
}

// A start at the slot time "HH:mm" of the day, with its seconds: "yyyy-MM-dd HH:mm:ss".
inline QString at(const QDate &day, const QString &slot, int seconds)
{
    return store::codec::slotText(day, slot, seconds);
}

// The slot time "HH:mm" of a stored start.
inline QString slotOf(const QString &storedStart)
{
    return store::codec::slotOf(storedStart);
}

// The day of a stored date or of a stored start; invalid when null or malformed.
inline QDate dayOf(const QVariant &stored)
{
    return store::codec::dayOf(stored);
}

// A stored start; invalid when null or malformed.
inline QDateTime momentOf(const QVariant &stored)
{
    return store::codec::dateTimeOf(stored);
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
