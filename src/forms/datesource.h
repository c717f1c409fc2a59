// DateSource: where a calendar dialog takes its first day (and time) from: a binding whose value is a
// date, a date-time or the text of one.
#pragma once

#include "forms/binding.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace forms {

class DateSource
{
public:
    DateSource() = default;
    DateSource(Binding<QDate> binding);
    DateSource(Binding<QDateTime> binding);
    DateSource(Binding<QString> binding);

    bool isEmpty() const { return !m_read; }
    // The value as the source holds it: a QDate, a QDateTime or a QString; invalid when empty.
    QVariant evaluate() const;

    // A date is taken as it is, a date-time by its day; a text is read as day.month.year.
    QDate toDate() const;
    // A date-time is taken as it is, a date at midnight; a text is read as day.month.year hours:minutes:seconds.
    QDateTime toDateTime() const;

    // The two text forms, read as the dialogs read them.
    static QDate parseDate(const QString &text);
    static QDateTime parseDateTime(const QString &text);

private:
    std::function<QVariant()> m_read;
};

} // namespace forms
