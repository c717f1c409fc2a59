// Table definitions: the fields, their types and widths, and the indexes a table is created with.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace store {

class RowView;
using RowKey = std::function<QVariant(const RowView &)>;

// An index tag: a name and a key computed from a row. Rows are ordered by key, ascending unless descending.
struct Tag
{
    QString name;
    RowKey key;
    bool descending = false;

    static Tag onField(const QString &name, const QString &field);
};

enum class FieldType
{
    Integer,
    Real,
    Text,
    Date,
    DateTime,
    Logical
};

struct FieldDef
{
    QString name; // lower case, as the database names it
    FieldType type = FieldType::Integer;
    int width = 0; // text fields: the fixed width; values are filled with blanks up to it
    bool notNull = false;
    QString check; // optional SQL check of the field ("field rule"), over the field's own name

    static FieldDef make(const QString &name, FieldType type, int width = 0)
    {
        FieldDef f;
        f.name = name;
        f.type = type;
        f.width = width;
        return f;
    }
    static FieldDef integer(const QString &name) { return make(name, FieldType::Integer); }
    static FieldDef real(const QString &name) { return make(name, FieldType::Real); }
    static FieldDef text(const QString &name, int width) { return make(name, FieldType::Text, width); }
    static FieldDef date(const QString &name) { return make(name, FieldType::Date); }
    static FieldDef dateTime(const QString &name) { return make(name, FieldType::DateTime); }
    static FieldDef logical(const QString &name) { return make(name, FieldType::Logical); }
};

struct IndexDef
{
    QString name;
    QStringList fields;
    bool unique = false;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    // A register table: its integer field `code` is assigned by the store when a row is appended.
    bool assignsCode = false;
    QList<IndexDef> indexes;
    QStringList recordChecks; // SQL checks over several fields ("record rules")
    // False for the store's own bookkeeping (the journal of changes): kept out of the change log, nobody reads it
    // again after a commit.
    bool logged = true;
    // The fields whose stored values name a row's owners in the journal of changes (at most two groups, each
    // an index of the journal): the entries of a row that is gone are found by them, not by its identity.
    QList<QStringList> journalKeys;

    int fieldIndex(const QString &field) const; // case-insensitive; -1 when missing
};

// The value a field holds in a freshly appended row: 0, blanks, an empty date, false.
QVariant blankValue(const FieldDef &field);

// Brings a value into the field's type and form (texts filled to the width); throws store::Error
// (ValueTooLong, WrongType) when it cannot be stored in the field.
QVariant normalizeValue(const FieldDef &field, const QVariant &value);

// Conversions between the stored form (SQLite) and the buffered form (Qt types).
QVariant toStored(const FieldDef &field, const QVariant &value);
QVariant fromStored(const FieldDef &field, const QVariant &stored);

} // namespace store
