// The PostgreSQL client layer's pure parts: the statement text one SQL serves both engines with, the server's
// error codes as the store's error numbers, and the values as the store keeps them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace store::pg {

// The text with each `?` placeholder numbered as PostgreSQL wants it ($1, $2, ...), in order; a `?` inside a
// quoted literal, a quoted name or a comment stays as it is. `count`, when given, receives the number of
// placeholders.
QString numberedPlaceholders(const QString &sql, int *count = nullptr);

// The store's error number for a server's SQLSTATE; `constraint` names the rule that failed, when one did:
// record rules are named rr_..., field rules fr_...
int errorNumber(const QByteArray &sqlState, const QString &constraint = {});

// Type identities of the server's built-in types, as its catalogue fixes them.
enum TypeOid : unsigned
{
    UnknownOid = 0,
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
};

// A value in the server's text form with the type it is sent as. Integers go as integer (bigint beyond its
// range) and reals as double precision, as literals would;
// texts, dates (as the stored yyyy-MM-dd text) and nulls (a null text too) go untyped, so that the column or the operator they
// meet decides, as it does for a literal.
struct Parameter
{
    bool null = true;
    QByteArray text;
    unsigned type = UnknownOid;
};
Parameter parameterOf(const QVariant &value);

// A value the server sent in text form, as the store keeps it: an integer (qlonglong), a real (double), a
// text (QString), bytes (QByteArray) or null (an invalid QVariant). A whole numeric is an integer.
QVariant storedValue(const char *text, int length, unsigned type, bool null);

} // namespace store::pg
