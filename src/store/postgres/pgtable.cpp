// Tables on the server: reads, fetches and writes by the identity column, and the decoder of stored values.
#include "store/postgres/pgtable.h"

#include "store/postgres/pgschema.h"
#include "store/postgres/pgtext.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <map>

namespace store::pg {

namespace {

// Types whose text form is plain digits with an optional minus sign, so `decodeStored()` parses
// them straight to a long long without rounding. Boolean is left out because the server sends it
// as a letter, not a digit.
bool isIntegerType(unsigned type)
{
    return type == Int2Oid || type == Int4Oid || type == Int8Oid || type == OidOid;
}

bool isNumberType(unsigned type)
{
    return isIntegerType(type) || type == Float4Oid || type == Float8Oid || type == NumericOid;
}

} // namespace

// Decodes by the field's type and by the column type the server reports, since a table may hold a
// column of another type than its field. Null or unreadable integers, reals and logicals give an
// invalid QVariant. `unreadable` is written when a value can't be read and is never cleared here,
// so the caller passes an empty string for each value.
QVariant decodeStored(
    const FieldDef &f, const Rows &rows, int row, int col, QHash<QByteArray, QVariant> *dateTimes, QString *unreadable)
{
    const bool null = rows.isNull(row, col);
    const unsigned type = rows.type(col);
    const QByteArray bytes = rows.text(row, col);
    const auto storedText = [&] { return QString::fromUtf8(bytes); };
    const auto noted = [&](const QString &text) {
        // Blank text counts as no value: a stored "  " in an integer field reads as empty without
        // being noted.
        if (unreadable && !text.trimmed().isEmpty())
            *unreadable = text;
    };
    // Hands back the decoded value unchanged; it only adds the note when stored text gave an
    // invalid date or date-time. A null is no misreading, so it is skipped.
    const auto noteUnreadable = [&](const QVariant &v) {
        if (!unreadable || null)
            return v;
        const bool valid = f.type == FieldType::Date ? v.toDate().isValid() : v.toDateTime().isValid();
        if (!valid)
            noted(storedText());
        return v;
    };
    switch (f.type) {
    case FieldType::Integer:
        if (null)
            return QVariant();
        if (isIntegerType(type))
            return QVariant(bytes.toLongLong());
        if (type == BoolOid)
            return QVariant(qlonglong(bytes == "t" ? 1 : 0));
        if (isNumberType(type)) {
            // A whole number of another type reads as itself; anything else is no integer.
            const double d = storedValue(bytes.constData(), int(bytes.size()), type, false).toDouble();
            // Below 9.0e15, under 2^53, a double holds every whole number exactly, so the cast
            // loses nothing: 3.0 reads as 3, while 3.5 is noted. NaN fails the first comparison
            // and infinity the second.
            if (d == std::trunc(d) && std::abs(d) < 9.0e15)
                return QVariant(qlonglong(d));
            noted(storedText());
        } else {
            const QString text = storedText();
            bool ok = false;
            // Text has to be a whole integer once trimmed: " 42 " gives 42, but "4.0" is noted and
            // reads as empty.
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(n);
            noted(text);
        }
        return QVariant();
    case FieldType::Real:
        if (null)
            return QVariant();
        if (isNumberType(type))
            return QVariant(storedValue(bytes.constData(), int(bytes.size()), type, false).toDouble());
        {
            const QString text = storedText();
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
            noted(text);
        }
        return QVariant();
    case FieldType::Logical:
        if (null)
            return QVariant();
        if (isIntegerType(type)) {
            const qlonglong n = bytes.toLongLong();
            // Any other integer, such as 2, falls through to the note below instead of counting as
            // true. So does a column neither integer nor boolean, even when its text is "1".
            if (n == 0 || n == 1)
                return QVariant(n == 1);
        } else if (type == BoolOid) {
            return QVariant(bytes == "t");
        }
        noted(storedText());
        return QVariant();
    case FieldType::DateTime: {
        // A null date-time stays a typed, null QDateTime, unlike the invalid QVariant of the
        // numeric fields.
        if (null)
            return QVariant(QDateTime());
        if (!dateTimes)
            return noteUnreadable(fromStored(f, storedText()));
        // Repeated date-times are parsed once, keyed by their stored bytes. The key inserted below
        // is a deep copy, so the cache does not depend on the memory behind `bytes`. The validity
        // check runs after the look-up, so an unreadable value found in the cache is noted again
        // for its own row.
        auto it = dateTimes->constFind(bytes);
        if (it == dateTimes->constEnd())
            it = dateTimes->insert(QByteArray(bytes.constData(), bytes.size()), fromStored(f, storedText()));
        return noteUnreadable(*it);
    }
    case FieldType::Text:
    case FieldType::Date: {
        if (null)
            return fromStored(f, QVariant());
        const QVariant v = fromStored(f, storedText());
        // Text can hold anything, so it is never reported as unreadable; a date is.
        return f.type == FieldType::Date ? noteUnreadable(v) : v;
    }
    }
    return {};
}

// Turns a null string or byte array inside a QVariant into an invalid QVariant. The look inside is
// needed because Qt 6's `QVariant::isNull()` does not ask the contained object. An empty string
// that is not null passes unchanged, so the two stay distinct.
QVariant written(const QVariant &value)
{
    bool none = value.isNull();
    switch (value.typeId()) {
    case QMetaType::QString:
        none = none || static_cast<const QString *>(value.constData())->isNull();
        break;
    case QMetaType::QByteArray:
        none = none || static_cast<const QByteArray *>(value.constData())->isNull();
        break;
    default:
        break;
    }
    return none ? QVariant() : value;
}

namespace {

// Walks a result that is already complete in memory. Column 0 is the identity, so field n is in
// column n + 1, as the SELECT in `PgTable::read()` lays them out. The table definition is held by
// reference and must outlive the reader.
class PgRows final : public StoredRows
{
public:
    // The count is taken from the member, not from the parameter, which has been moved from by
    // then; this relies on `m_rows` being declared before `m_count`.
    PgRows(Rows rows, const TableDef &def) : m_rows(std::move(rows)), m_def(def), m_count(m_rows.count()) { }
    // The position starts at -1, so `next()` has to return true before `identity()` or `value()`
    // is called.
    bool next() override { return ++m_at < m_count; }
    RowId identity() const override { return m_rows.text(m_at, 0).toLongLong(); }
    QVariant value(int field, QString *unreadable) override
    {
        return decodeStored(m_def.fields.at(field), m_rows, m_at, field + 1, &m_dateTimes, unreadable);
    }

private:
    Rows m_rows;
    const TableDef &m_def;
    int m_count;
    int m_at = -1;
    QHash<QByteArray, QVariant> m_dateTimes;
};

Result resultOf(const Status &s)
{
    return s ? Result::success() : s.result();
}

// Builds its SQL from the table definition, whose field order ties everything together: the column
// list, the placeholders, the values handed in and the columns decoded all follow it. Reads throw
// on a failed statement, while writes return the failure as a Result.
class PgTable final : public TableStore
{
public:
    // `m_work` is declared before `m_table`, whose initializer reads it, and `column()` in the
    // body needs it too; keep that order.
    PgTable(Connection &db, const TableDef &def, TableScope scope)
        : m_db(db), m_def(def), m_work(scope == TableScope::Work), m_table(tableRef(def.name, m_work))
    {
        QStringList cols;
        for (const FieldDef &f : m_def.fields)
            cols << column(f);
        m_columns = cols.join(QStringLiteral(", "));
    }

    // Terms and bound values are appended in step, so each placeholder meets its value. The range
    // is half-open: a equal to 5 with b from 10 to 20 gives "a = ? AND b >= ? AND b < ?" with 5,
    // 10, 20, and b = 20 is left out. A null end leaves that side open, and a negative `bounded`
    // means no range.
    std::unique_ptr<StoredRows> read(const StoredBounds *bounds) override
    {
        QStringList terms;
        QVariantList bound;
        if (bounds) {
            for (int i = 0; i < bounds->fields.size(); ++i) {
                terms << column(m_def.fields.at(bounds->fields.at(i))) + QStringLiteral(" = ?");
                bound << bounds->equal.at(i);
            }
            if (bounds->bounded >= 0) {
                const QString name = column(m_def.fields.at(bounds->bounded));
                if (!bounds->from.isNull()) {
                    terms << name + QStringLiteral(" >= ?");
                    bound << bounds->from;
                }
                if (!bounds->to.isNull()) {
                    terms << name + QStringLiteral(" < ?");
                    bound << bounds->to;
                }
            }
        }
        const QString where
            = terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        const QString statement
            = QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %1").arg(identityColumn(), m_columns, m_table, where);
        Rows rows;
        if (const Status s = run(statement, bound, &rows); !s)
            throw Error(s.result());
        return std::make_unique<PgRows>(std::move(rows), m_def);
    }

    // Returns false with `values` emptied when no row has the identity. The identity is not
    // selected here, so field i is column i, without the shift `PgRows` needs. Entries in
    // `unreadable` are added, not cleared first.
    bool fetch(RowId id, QVector<QVariant> &values, QHash<int, QString> *unreadable) override
    {
        if (m_fetch.isEmpty())
            m_fetch = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(m_columns, m_table, identityColumn());
        Rows rows;
        if (const Status s = run(m_fetch, {id}, &rows); !s)
            throw Error(s.result());
        values.clear();
        if (rows.count() == 0)
            return false;
        const int n = int(m_def.fields.size());
        values.reserve(n);
        for (int i = 0; i < n; ++i) {
            // Fresh for each field, because `decodeStored()` leaves it untouched when the value is
            // readable.
            QString odd;
            values.append(decodeStored(m_def.fields.at(i), rows, 0, i, nullptr, unreadable ? &odd : nullptr));
            if (!odd.isEmpty())
                unreadable->insert(i, odd);
        }
        return true;
    }

    // `stored` holds one value per field in field order. `id` must point somewhere: it is 0 after
    // a failure, otherwise the identity the server returned.
    Result insert(const QVariantList &stored, RowId *id) override
    {
        if (m_insert.isEmpty()) {
            const QStringList marks(m_def.fields.size(), QStringLiteral("?"));
            // SQL has no empty column list, so a table without fields needs the DEFAULT VALUES
            // form.
            m_insert = m_def.fields.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(m_table, identityColumn())
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                      .arg(m_table, m_columns, marks.join(QStringLiteral(", ")), identityColumn());
        }
        QVariantList values;
        values.reserve(stored.size());
        for (const QVariant &v : stored)
            values << written(v);
        *id = 0;
        Rows rows;
        const Status s = run(m_insert, values, &rows);
        if (s && rows.count() > 0)
            *id = rows.text(0, 0).toLongLong();
        return resultOf(s);
    }

    // `written` has one character per field, and `stored` only the values of those marked '1', in
    // field order. "0101" sets the second and fourth fields and expects two values. At least one
    // mark is needed, since SET can't be empty. The parameter hides the function of the same name,
    // hence `pg::written` below.
    Result update(RowId id, const QByteArray &written, const QVariantList &stored) override
    {
        auto it = m_updates.find(written);
        if (it == m_updates.end()) {
            QStringList sets;
            for (int i = 0; i < written.size(); ++i) {
                if (written.at(i) == '1')
                    sets << column(m_def.fields.at(i)) + QStringLiteral(" = ?");
            }
            it = m_updates
                     .emplace(written,
                         QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                             .arg(m_table, sets.join(QStringLiteral(", ")), identityColumn()))
                     .first;
        }
        QVariantList values;
        values.reserve(stored.size() + 1);
        for (const QVariant &v : stored)
            values << pg::written(v);
        // Last, to match the placeholder in the WHERE clause.
        values << id;
        return resultOf(run(it->second, values, nullptr));
    }

    Result remove(RowId id) override
    {
        if (m_remove.isEmpty())
            m_remove = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table, identityColumn());
        return resultOf(run(m_remove, {id}, nullptr));
    }

    Result insertMany(const QVector<QVariantList> &rows) override
    {
        // One round trip for a commit's rows, a few dozen a statement, each statement kept prepared.
        constexpr int Chunk = 32;
        const int perRow = int(m_def.fields.size());
        if (perRow == 0)
            return TableStore::insertMany(rows);
        const QString one
            = QLatin1Char('(') + QStringList(perRow, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        // 70 rows go as 32, 32 and 6: full chunks share one statement text, and the remainder adds
        // at most 31 others per table. A failure stops at its chunk and nothing here undoes the
        // earlier ones; that is left to the caller's transaction.
        for (int from = 0; from < rows.size(); from += Chunk) {
            const int count = std::min(Chunk, int(rows.size()) - from);
            QVariantList values;
            values.reserve(count * perRow);
            for (int i = from; i < from + count; ++i) {
                for (const QVariant &v : rows.at(i))
                    values << written(v);
            }
            const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                          .arg(m_table, m_columns, QStringList(count, one).join(QStringLiteral(", ")));
            if (const Status s = run(statement, values, nullptr); !s)
                return resultOf(s);
        }
        return Result::success();
    }

    Result insertCopied(const QVector<CopiedRow> &rows) override
    {
        // Many rows a statement, each with its identity; the server caps a statement's values at 65 535.
        const int perRow = int(m_def.fields.size()) + 1;
        // With 9 fields a row has 10 values and the cap of 1000 rows applies; with 99 fields it
        // has 100, giving 600 rows and 60000 values.
        const int chunk = std::max(1, std::min(1000, 60000 / perRow));
        const QString one
            = QLatin1Char('(') + QStringList(perRow, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        for (int from = 0; from < rows.size(); from += chunk) {
            const int count = std::min(chunk, int(rows.size()) - from);
            QVariantList values;
            values.reserve(count * perRow);
            for (int i = from; i < from + count; ++i) {
                values << rows.at(i).id;
                for (const QVariant &v : rows.at(i).stored)
                    values << written(v);
            }
            // The server accepts given identities because `defineTable()` declares the column
            // GENERATED BY DEFAULT. The comma goes when there are no fields.
            const QString statement
                = QStringLiteral("INSERT INTO %1 (%2%3%4) VALUES %5")
                      .arg(m_table, identityColumn(), m_columns.isEmpty() ? QString() : QStringLiteral(", "), m_columns,
                          QStringList(count, one).join(QStringLiteral(", ")));
            if (const Status s = run(statement, values, nullptr); !s)
                return resultOf(s);
        }
        // An empty copy has no last row to read an identity from. Otherwise the last row's
        // identity becomes the sequence's value, so rows must come in ascending order: after a
        // last identity of 500 the next insert draws 501. `setval` is not undone by a rollback.
        if (rows.isEmpty())
            return Result::success();
        // Later insertions draw their identities above the copied ones.
        const Status s = m_db.queryOnce(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?)"),
            {m_table, identityColumn(), rows.constLast().id}, nullptr);
        return resultOf(s);
    }

private:
    QString column(const FieldDef &f) const { return m_work ? quotedAsIs(f.name) : quotedName(f.name); }
    // Statements on stored tables go through `query()`, which keeps them prepared for reuse; those
    // on work tables are run once.
    Status run(const QString &statement, const QVariantList &params, Rows *rows)
    {
        return m_work ? m_db.queryOnce(statement, params, rows) : m_db.query(statement, params, rows);
    }

    Connection &m_db;
    const TableDef &m_def; // the cursor's, which outlives its table
    bool m_work;
    QString m_table; // quoted, with its schema for a work table
    QString m_columns;
    // Built at first use; an empty string means not built yet.
    QString m_fetch, m_insert, m_remove;
    // Updates by the fields they write: a row's commit writes only the fields this session changed.
    std::map<QByteArray, QString> m_updates;
};

} // namespace

// The table keeps references to both the connection and the definition, so both must outlive it.
std::unique_ptr<TableStore> openTable(Connection &connection, const TableDef &def, TableScope scope)
{
    return std::make_unique<PgTable>(connection, def, scope);
}

} // namespace store::pg
