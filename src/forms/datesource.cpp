// DateSource: the first value of a calendar dialog, from a binding of a date, a date-time or a text.
#include "forms/datesource.h"

#include <QRegularExpression>

namespace forms {

// Each constructor wraps its binding in one reader returning a QVariant, so the type is settled
// only when a value is asked for. toDate() and toDateTime() read the source afresh, convert a date
// or date-time directly and hand anything else, as text, to the static parsers. An empty binding
// leaves no reader, which ends in an invalid result.
DateSource::DateSource(Binding<QDate> binding)
{
    if (!binding.isEmpty())
        m_read = [binding] { return QVariant(binding.read()); };
}

DateSource::DateSource(Binding<QDateTime> binding)
{
    if (!binding.isEmpty())
        m_read = [binding] { return QVariant(binding.read()); };
}

DateSource::DateSource(Binding<QString> binding)
{
    if (!binding.isEmpty())
        m_read = [binding] { return QVariant(binding.read()); };
}

QVariant DateSource::evaluate() const
{
    return m_read ? m_read() : QVariant();
}

QDate DateSource::toDate() const
{
    const QVariant v = evaluate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return parseDate(v.toString());
}

QDateTime DateSource::toDateTime() const
{
    const QVariant v = evaluate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) {
        const QDate d = v.toDate();
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    return parseDateTime(v.toString());
}

QDate DateSource::parseDate(const QString &text)
{
    // Blanks a date box's mask leaves in a group do not count: " 1. 3.2012" is the 1st of March.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})\\s*\\.\\s*(\\d{1,2})\\s*\\.\\s*(\\d{4})"));
    // The pattern has no end anchor, so a time after the year is ignored: "05.03.2012 10:30" gives
    // 5 March.
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    // 31.02.2012 matches the pattern but makes an invalid QDate, so callers must check isValid().
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

QDateTime DateSource::parseDateTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // Groups missing from the text read as 0: "05.03.2012" means midnight, "05.03.2012 9:15" means
    // 09:15:00.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // QDateTime would turn a bad time such as 25:10 into midnight, so the whole text is refused
    // here.
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time);
}

} // namespace forms
