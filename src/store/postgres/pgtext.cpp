// Placeholders, error codes and values between the store and PostgreSQL.
#include "store/postgres/pgtext.h"

#include "store/error.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace store::pg {

QString numberedPlaceholders(const QString &sql, int *count)
{
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A literal or a quoted name runs to its closing quote; a doubled quote stays inside.
            const qsizetype start = i;
            for (++i; i < size; ++i) {
                if (sql.at(i) == c) {
                    if (i + 1 < size && sql.at(i + 1) == c)
                        ++i;
                    else
                        break;
                }
            }
            out += QStringView(sql).mid(start, i - start + (i < size ? 1 : 0));
        } else if (c == u'-' && i + 1 < size && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? size : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'/' && i + 1 < size && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'?') {
            out += u'$';
            out += QString::number(++n);
        } else {
            out += c;
        }
    }
    if (count)
        *count = n;
    return out;
}

int errorNumber(const QByteArray &sqlState, const QString &constraint)
{
    if (sqlState.isEmpty())
        return GeneralFailure;
    if (sqlState == "23505")
        return UniqueIndexViolated;
    if (sqlState == "23502")
        return NullNotAllowed;
    if (sqlState == "23514")
        return constraint.startsWith(QLatin1String("rr_")) ? RecordRuleViolated : FieldRuleViolated;
    // A row or a table another connection holds, a lock not granted in time, a deadlock, a serialization
    // failure: the work of another user stands in the way.
    if (sqlState == "40001" || sqlState == "40P01" || sqlState == "55P03" || sqlState == "55006")
        return RecordInUse;
    if (sqlState == "22001")
        return ValueTooLong;
    if (sqlState == "53100")
        return DiskFull;
    // An error raised by a trigger's own code.
    if (sqlState == "P0001")
        return TriggerFailed;
    if (sqlState.startsWith("28"))
        return ServerLoginRefused;
    // A connection failure, or the server shutting down or not yet accepting connections.
    if (sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03")
        return ServerNotReached;
    return GeneralFailure;
}

Parameter parameterOf(const QVariant &value)
{
    Parameter p;
    if (!value.isValid() || value.isNull())
        return p;
    // A null text or byte string is no value, as Qt's drivers bind it; an empty one is stored empty.
    if ((value.typeId() == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull())
        || (value.typeId() == QMetaType::QByteArray && static_cast<const QByteArray *>(value.constData())->isNull()))
        return p;
    p.null = false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        p.text = value.toBool() ? "1" : "0";
        p.type = Int8Oid;
        break;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        // Typed as a literal would be: integer while it fits, bigint beyond, so that a function taking an
        // integer accepts it and a bigint column takes it all the same.
        const qlonglong n = value.toLongLong();
        p.text = QByteArray::number(n);
        p.type = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? Int4Oid : Int8Oid;
        break;
    }
    case QMetaType::ULongLong:
        p.text = QByteArray::number(value.toULongLong());
        p.type = NumericOid;
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            p.text = "NaN";
        else if (std::isinf(d))
            p.text = d > 0 ? "Infinity" : "-Infinity";
        else
            p.text = QByteArray::number(d, 'g', 17);
        p.type = Float8Oid;
        break;
    }
    case QMetaType::QDate:
        p.text = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        break;
    case QMetaType::QDateTime:
        p.text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        break;
    case QMetaType::QByteArray:
        p.text = "\\x" + value.toByteArray().toHex();
        p.type = ByteaOid;
        break;
    default:
        p.text = value.toString().toUtf8();
        break;
    }
    return p;
}

QVariant storedValue(const char *text, int length, unsigned type, bool null)
{
    if (null)
        return {};
    const QByteArray bytes = QByteArray::fromRawData(text, length);
    switch (type) {
    case BoolOid:
        return QVariant(qlonglong(length > 0 && text[0] == 't' ? 1 : 0));
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(bytes.toLongLong());
    case NumericOid: {
        // A whole numeric (a sum of integers) is an integer, as the file's engine gives it.
        bool whole = false;
        const qlonglong integer = bytes.toLongLong(&whole);
        if (whole)
            return QVariant(integer);
        [[fallthrough]];
    }
    case Float4Oid:
    case Float8Oid:
        if (bytes == "NaN")
            return QVariant(std::nan(""));
        if (bytes == "Infinity")
            return QVariant(HUGE_VAL);
        if (bytes == "-Infinity")
            return QVariant(-HUGE_VAL);
        return QVariant(bytes.toDouble());
    case ByteaOid:
        if (bytes.startsWith("\\x"))
            return QVariant(QByteArray::fromHex(bytes.mid(2)));
        return QVariant(QByteArray(text, length));
    default:
        return QVariant(QString::fromUtf8(text, length));
    }
}

} // namespace store::pg
