// The journal of changes as the clinic reads it: the entries of one guest or of one board cell, values decoded
// by the nine tables' field types.
#pragma once

#include "clinic/data/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace clinic {

// One field of a change: an insertion gives `after` only, a deletion `before` only. Values in the program's
// types (dates as QDateTime or QDate, logicals as bool); an empty value as stored is invalid.
struct HistoryField
{
    QString field;
    QVariant before, after;
};

struct HistoryEntry
{
    enum Action
    {
        Inserted,
        Updated,
        Deleted,
    };
    qint64 id = 0; // the entry's own order: later entries have greater ones
    QDateTime at;
    QString login;
    QString workstation;
    QString table;
    qint64 row = 0; // the row's identity in its table
    Action action = Inserted;
    QList<HistoryField> fields;

    // The field's value after the change (before it, for a deletion); invalid when the entry lacks the field.
    QVariant value(const QString &field) const;
    // A booking's row as the entry names it: the booking removed, made or changed; none for other tables.
    std::optional<StoredBooking> booking() const;
};

} // namespace clinic
