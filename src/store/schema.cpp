// Field types: blank values, checks on width and type, and the stored form of each type.
#include "store/schema.h"

#include "store/codec.h"
#include "store/cursor.h"
#include "store/error.h"

#include <QDate>
#include <QDateTime>

namespace store {

namespace {

// A width of 0 means the text has no fixed width. Text already longer than the width comes back
// whole, so callers that need a limit check it first.
QString padded(const QString &text, int width)
{
    return width > 0 && text.size() < width ? text.leftJustified(width, QLatin1Char(' ')) : text;
}

// Strips only the space character, so tabs and line breaks at the end stay. Text made of blanks
// alone becomes empty.
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

// Never returns, which is why the callers need no return or break after it. The field's name
// travels with the error as well as in its message.
[[noreturn]] void wrongType(const FieldDef &field, const QVariant &value)
{
    throw Error(WrongType, QStringLiteral("Значение «%1» не подходит к полю %2.").arg(value.toString(), field.name),
        field.name);
}

} // namespace

// The lambda holds its own copy of the field name, so the tag stays usable after the argument is
// gone. The order is ascending unless the caller sets descending afterwards.
Tag Tag::onField(const QString &name, const QString &field)
{
    return Tag {name, [field](const RowView &row) { return row.value(field); }};
}

int TableDef::fieldIndex(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Blank is not the same as null: numbers start at 0 and logicals at false, while the empty dates
// are the ones toStored turns into NULL.
QVariant blankValue(const FieldDef &field)
{
    switch (field.type) {
    case FieldType::Integer:
        return QVariant(qlonglong(0));
    case FieldType::Real:
        return QVariant(0.0);
    case FieldType::Text:
        return QVariant(padded(QString(), field.width));
    case FieldType::Date:
        return QVariant(QDate());
    case FieldType::DateTime:
        return QVariant(QDateTime());
    case FieldType::Logical:
        return QVariant(false);
    }
    return {};
}

QVariant normalizeValue(const FieldDef &field, const QVariant &value)
{
    // Null stays null for numbers and logicals and becomes an empty date for the date types. Text
    // is let through, because its null turns into blanks below.
    if (value.isNull() && field.type != FieldType::Text)
        return field.type == FieldType::Date    ? QVariant(QDate())
            : field.type == FieldType::DateTime ? QVariant(QDateTime())
                                                : QVariant();
    switch (field.type) {
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok) {
            // Text such as "12.0" fails as an integer but is whole as a double, so it gives 12;
            // "12.5" differs from its truncated 12 and is refused.
            const double d = value.toDouble(&ok);
            if (!ok || d != double(qlonglong(d)))
                wrongType(field, value);
            return QVariant(qlonglong(d));
        }
        return QVariant(n);
    }
    case FieldType::Real: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            wrongType(field, value);
        return QVariant(d);
    }
    case FieldType::Text: {
        const QString text = value.isNull() ? QString() : value.toString();
        // Blanks at the end don't count against the width: with width 3, "abc  " passes and "abcd"
        // throws.
        if (field.width > 0 && withoutTrailingBlanks(text).size() > field.width)
            throw Error(ValueTooLong,
                QStringLiteral("Значение длиннее поля %1 (%2 символов).").arg(field.name).arg(field.width), field.name);
        // Stripping before filling makes the result exactly as wide as the field. Without a width,
        // the blanks at the end are kept as part of the value.
        return QVariant(padded(field.width > 0 ? withoutTrailingBlanks(text) : text, field.width));
    }
    case FieldType::Date: {
        if (value.metaType().id() == QMetaType::QDate)
            return value;
        if (value.metaType().id() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        const QString text = value.toString().trimmed();
        QDate d = QDate::fromString(text, codec::dayForm());
        if (!d.isValid())
            d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        // Empty text is an accepted way to clear the date; only text that neither form can read is
        // an error.
        if (!d.isValid() && !text.isEmpty())
            wrongType(field, value);
        return QVariant(d);
    }
    case FieldType::DateTime: {
        if (value.metaType().id() == QMetaType::QDateTime) {
            // The stored form keeps whole seconds: the buffer holds what a read gives back.
            QDateTime dt = value.toDateTime();
            // Rebuilding the time from its parts drops the milliseconds, so 10:15:30.750 becomes
            // 10:15:30.
            if (dt.isValid() && dt.time().msec() != 0)
                dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
            return QVariant(dt);
        }
        if (value.metaType().id() == QMetaType::QDate)
            return QVariant(value.toDate().startOfDay());
        const QString text = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(text, codec::dateTimeForm());
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        if (!dt.isValid() && !text.isEmpty())
            wrongType(field, value);
        return QVariant(dt);
    }
    case FieldType::Logical:
        if (value.metaType().id() == QMetaType::Bool)
            return value;
        // Any number other than 0 counts as true.
        if (value.canConvert<qlonglong>())
            return QVariant(value.toLongLong() != 0);
        wrongType(field, value);
    }
    return value;
}

// Expects a value already in the field's type, since nothing is checked here. Numbers pass
// unchanged, null included.
QVariant toStored(const FieldDef &field, const QVariant &value)
{
    switch (field.type) {
    case FieldType::Integer:
    case FieldType::Real:
        return value;
    case FieldType::Text:
        // Only the blanks that fill a text to its width are left out; a text without a width is kept whole.
        if (value.isNull())
            return QVariant(QString());
        return QVariant(field.width > 0 ? withoutTrailingBlanks(value.toString()) : value.toString());
    case FieldType::Date: {
        const QDate d = value.toDate();
        // An empty date is stored as a null of string type, not as empty text.
        return d.isValid() ? QVariant(codec::dayText(d)) : QVariant(QMetaType(QMetaType::QString));
    }
    case FieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QVariant(codec::dateTimeText(dt)) : QVariant(QMetaType(QMetaType::QString));
    }
    case FieldType::Logical:
        return value.isNull() ? QVariant() : QVariant(qlonglong(value.toBool() ? 1 : 0));
    }
    return value;
}

// Undoes toStored, except that a null text comes back as blanks and so can't be told from an empty
// one.
QVariant fromStored(const FieldDef &field, const QVariant &stored)
{
    switch (field.type) {
    case FieldType::Integer:
        return stored.isNull() ? QVariant() : QVariant(stored.toLongLong());
    case FieldType::Real:
        return stored.isNull() ? QVariant() : QVariant(stored.toDouble());
    case FieldType::Text:
        // Puts back the blanks toStored removed: "ab" in a field of width 5 gets three. Longer
        // stored text isn't cut.
        return QVariant(padded(stored.toString(), field.width));
    case FieldType::Date:
        return QVariant(codec::dayOf(stored));
    case FieldType::DateTime:
        return QVariant(codec::dateTimeOf(stored));
    case FieldType::Logical:
        return stored.isNull() ? QVariant() : QVariant(stored.toLongLong() != 0);
    }
    return stored;
}

} // namespace store
