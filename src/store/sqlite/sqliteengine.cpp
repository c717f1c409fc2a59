// The SQLite engine: transactions and savepoints as SQL, the write lock as BEGIN IMMEDIATE, change versions
// from the change log, and tables read and written through the engine's own statements, kept prepared.
// A little over the usual length: the decoder of stored values stays beside the reads that call it per value,
// so that the hot path of reading a table compiles as one.
#include "store/sqlite/sqliteengine.h"

#include "store/sqlite/changelog.h"
#include "store/sqlite/latecheck.h"
#include "store/sqlite/sql.h"
#include "store/workstation.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include <cmath>
#include <map>
#include <sqlite3.h>

namespace store::sqlite {

namespace {

// The one decoder of stored values: reading a table, reading rows again and the conflict check all see a
// stored form through it, so a form that the field's type does not allow reads alike everywhere.
// Date-times repeat a lot (every booking of a slot shares one): each distinct text is converted once.
// A value stored in a form that reads as no value of the field's type ('7 шт' or 2.5 in an integer, '20x2-03-05'
// in a date), though something is stored, reads as empty and puts its stored text into `unreadable` (when
// given). Blanks alone read as empty, as nothing stored does.
QVariant decodeStored(const FieldDef &f, sqlite3_stmt *stmt, int col, QHash<QByteArray, QVariant> *dateTimes,
    QString *unreadable = nullptr)
{
    const int type = sqlite3_column_type(stmt, col);
    const auto storedText = [&] {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)), sqlite3_column_bytes(stmt, col));
    };
    const auto noted = [&](const QString &text) {
        if (unreadable && !text.trimmed().isEmpty())
            *unreadable = text;
    };
    const auto noteUnreadable = [&](const QVariant &v) {
        if (!unreadable || type == SQLITE_NULL)
            return v;
        const bool valid = f.type == FieldType::Date ? v.toDate().isValid() : v.toDateTime().isValid();
        if (!valid)
            noted(storedText());
        return v;
    };
    switch (f.type) {
    case FieldType::Integer:
        // A whole number in another storage class reads as itself; anything else is no integer.
        if (type == SQLITE_INTEGER)
            return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
        if (type == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(stmt, col);
            if (d == std::trunc(d) && std::abs(d) < 9.0e15)
                return QVariant(qlonglong(d));
            noted(storedText());
        } else if (type != SQLITE_NULL) {
            const QString text = storedText();
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(n);
            noted(text);
        }
        return QVariant();
    case FieldType::Real:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, col));
        if (type != SQLITE_NULL) {
            const QString text = storedText();
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
            noted(text);
        }
        return QVariant();
    case FieldType::Logical:
        if (type == SQLITE_INTEGER) {
            const qint64 n = sqlite3_column_int64(stmt, col);
            if (n == 0 || n == 1)
                return QVariant(n == 1);
        }
        if (type != SQLITE_NULL)
            noted(storedText());
        return QVariant();
    case FieldType::DateTime: {
        if (type == SQLITE_NULL)
            return QVariant(QDateTime());
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        const QByteArray bytes(text, sqlite3_column_bytes(stmt, col));
        if (!dateTimes)
            return noteUnreadable(fromStored(f, QString::fromUtf8(bytes)));
        auto it = dateTimes->constFind(bytes);
        if (it == dateTimes->constEnd())
            it = dateTimes->insert(bytes, fromStored(f, QString::fromUtf8(bytes)));
        return noteUnreadable(*it);
    }
    case FieldType::Text:
    case FieldType::Date: {
        if (type == SQLITE_NULL)
            return fromStored(f, QVariant());
        const QVariant v = fromStored(f, storedText());
        return f.type == FieldType::Date ? noteUnreadable(v) : v;
    }
    }
    return {};
}

// A prepared statement of the engine's own, finalized on every way out.
struct Prepared
{
    sqlite3_stmt *stmt = nullptr;
    QString text;
    Prepared() = default;
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    ~Prepared() { sqlite3_finalize(stmt); }
};

void bindStored(sqlite3_stmt *stmt, int at, const QVariant &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(stmt, at);
    } else if (value.typeId() == QMetaType::QString) {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt, at, value.toDouble());
    } else if (value.typeId() == QMetaType::Bool) {
        sqlite3_bind_int64(stmt, at, value.toBool() ? 1 : 0);
    } else {
        sqlite3_bind_int64(stmt, at, value.toLongLong());
    }
}

void prepare(sqlite3 *handle, const QString &statement, Prepared &out)
{
    const QByteArray utf8 = statement.toUtf8();
    out.text = statement;
    if (!handle || sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &out.stmt, nullptr) != SQLITE_OK)
        throw Error(GeneralFailure, handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString(), statement);
}

// A value to write: an empty text, date or byte string in a stored form is no value, as Qt binds it.
void bindWritten(sqlite3_stmt *stmt, int at, const QVariant &value)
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
    if (none)
        sqlite3_bind_null(stmt, at);
    else
        bindStored(stmt, at, value);
}

[[noreturn]] void stepFailed(int step, const QString &statement)
{
    throw Error(step == SQLITE_BUSY ? RecordInUse : GeneralFailure, QString::fromUtf8(sqlite3_errstr(step)), statement);
}

// The store's result of a failed write, from the engine's extended code and message.
Result failed(sqlite3 *handle, const QString &statement)
{
    return sql::resultOf(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)), statement);
}

// Runs a kept write statement once with its values bound from `at` on; reset on every way out, so that it
// holds nothing open between runs.
Result runWrite(sqlite3 *handle, Prepared &p, qint64 *returned = nullptr)
{
    const int step = sqlite3_step(p.stmt);
    Result r = Result::success();
    if (step == SQLITE_ROW && returned)
        *returned = sqlite3_column_int64(p.stmt, 0);
    else if (step != SQLITE_DONE && step != SQLITE_ROW)
        r = failed(handle, p.text);
    sqlite3_reset(p.stmt);
    sqlite3_clear_bindings(p.stmt);
    return r;
}

class SqliteRows final : public StoredRows
{
public:
    SqliteRows(sqlite3 *handle, const QString &statement, const TableDef &def) : m_def(def)
    {
        prepare(handle, statement, m_p);
    }
    sqlite3_stmt *statement() { return m_p.stmt; }
    bool next() override
    {
        const int step = sqlite3_step(m_p.stmt);
        if (step == SQLITE_ROW)
            return true;
        if (step != SQLITE_DONE)
            stepFailed(step, m_p.text);
        return false;
    }
    RowId identity() const override { return sqlite3_column_int64(m_p.stmt, 0); }
    QVariant value(int field, QString *unreadable) override
    {
        return decodeStored(m_def.fields.at(field), m_p.stmt, field + 1, &m_dateTimes, unreadable);
    }

private:
    const TableDef &m_def;
    Prepared m_p;
    QHash<QByteArray, QVariant> m_dateTimes;
};

class SqliteTable final : public TableStore
{
public:
    SqliteTable(sqlite3 *handle, const TableDef &def, TableScope scope)
        : m_handle(handle),
          m_def(def),
          m_table(
              (scope == TableScope::Stored ? QStringLiteral("main.") : QStringLiteral("temp.")) + sql::quoted(def.name))
    {
        QStringList cols;
        for (const FieldDef &f : m_def.fields)
            cols << sql::quoted(f.name);
        m_columns = cols.join(QStringLiteral(", "));
    }

    std::unique_ptr<StoredRows> read(const StoredBounds *bounds) override
    {
        QStringList terms;
        QVariantList bound;
        if (bounds) {
            for (int i = 0; i < bounds->fields.size(); ++i) {
                terms << sql::quoted(m_def.fields.at(bounds->fields.at(i)).name) + QStringLiteral(" = ?");
                bound << bounds->equal.at(i);
            }
            if (bounds->bounded >= 0) {
                const QString name = sql::quoted(m_def.fields.at(bounds->bounded).name);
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
        // A range is sought along its index and its rows put in order after: read in the table's own order, a
        // range bounded on one side only would walk every row of the table.
        const QString order = terms.isEmpty() ? QStringLiteral("rowid") : QStringLiteral("+rowid");
        auto rows = std::make_unique<SqliteRows>(m_handle,
            QStringLiteral("SELECT rowid, %1 FROM %2%3 ORDER BY %4").arg(m_columns, m_table, where, order), m_def);
        for (int i = 0; i < bound.size(); ++i)
            bindStored(rows->statement(), i + 1, bound.at(i));
        return rows;
    }

    bool fetch(RowId id, QVector<QVariant> &values, QHash<int, QString> *unreadable) override
    {
        if (!m_fetch.stmt)
            prepare(m_handle, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_columns, m_table), m_fetch);
        sqlite3_stmt *stmt = m_fetch.stmt;
        sqlite3_bind_int64(stmt, 1, id);
        const int step = sqlite3_step(stmt);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            sqlite3_reset(stmt);
            stepFailed(step, m_fetch.text);
        }
        values.clear();
        const bool found = step == SQLITE_ROW;
        if (found) {
            const int n = int(m_def.fields.size());
            values.reserve(n);
            for (int i = 0; i < n; ++i) {
                QString odd;
                values.append(decodeStored(m_def.fields.at(i), stmt, i, nullptr, unreadable ? &odd : nullptr));
                if (!odd.isEmpty())
                    unreadable->insert(i, odd);
            }
        }
        // Reset at once, so that the kept statement holds no read between fetches.
        sqlite3_reset(stmt);
        return found;
    }

    Result insert(const QVariantList &stored, RowId *id) override
    {
        if (!m_insert.stmt) {
            QStringList marks(m_def.fields.size(), QStringLiteral("?"));
            prepare(m_handle,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid")
                    .arg(m_table, m_columns, marks.join(QStringLiteral(", "))),
                m_insert);
        }
        for (int i = 0; i < stored.size(); ++i)
            bindWritten(m_insert.stmt, i + 1, stored.at(i));
        *id = 0;
        return runWrite(m_handle, m_insert, id);
    }

    Result insertMany(const QVector<QVariantList> &rows) override
    {
        // A statement of many rows, kept prepared for its number of rows (up to a few dozen at a time).
        constexpr int Chunk = 32;
        const int perRow = int(m_def.fields.size());
        if (perRow == 0)
            return TableStore::insertMany(rows);
        for (int from = 0; from < rows.size(); from += Chunk) {
            const int count = std::min(Chunk, int(rows.size()) - from);
            std::unique_ptr<Prepared> &p = m_manyInserts[count];
            if (!p) {
                p = std::make_unique<Prepared>();
                const QString one = QLatin1Char('(')
                    + QStringList(perRow, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
                prepare(m_handle,
                    QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                        .arg(m_table, m_columns, QStringList(count, one).join(QStringLiteral(", "))),
                    *p);
            }
            for (int i = 0; i < count; ++i) {
                const QVariantList &row = rows.at(from + i);
                for (int f = 0; f < row.size(); ++f)
                    bindWritten(p->stmt, i * perRow + f + 1, row.at(f));
            }
            if (const Result r = runWrite(m_handle, *p); !r)
                return r;
        }
        return Result::success();
    }

    Result update(RowId id, const QByteArray &written, const QVariantList &stored) override
    {
        auto it = m_updates.find(written);
        if (it == m_updates.end()) {
            QStringList sets;
            for (int i = 0; i < written.size(); ++i) {
                if (written.at(i) == '1')
                    sets << sql::quoted(m_def.fields.at(i).name) + QStringLiteral(" = ?");
            }
            auto p = std::make_unique<Prepared>();
            prepare(m_handle,
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_table, sets.join(QStringLiteral(", "))), *p);
            it = m_updates.emplace(written, std::move(p)).first;
        }
        Prepared &p = *it->second;
        for (int i = 0; i < stored.size(); ++i)
            bindWritten(p.stmt, i + 1, stored.at(i));
        sqlite3_bind_int64(p.stmt, int(stored.size()) + 1, id);
        return runWrite(m_handle, p);
    }

    Result remove(RowId id) override
    {
        if (!m_remove.stmt)
            prepare(m_handle, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table), m_remove);
        sqlite3_bind_int64(m_remove.stmt, 1, id);
        return runWrite(m_handle, m_remove);
    }

    Result insertCopied(const QVector<CopiedRow> &rows) override
    {
        if (!m_copy.stmt) {
            QStringList marks(m_def.fields.size() + 1, QStringLiteral("?"));
            prepare(m_handle,
                QStringLiteral("INSERT INTO %1 (rowid%2%3) VALUES (%4)")
                    .arg(m_table, m_columns.isEmpty() ? QString() : QStringLiteral(", "), m_columns,
                        marks.join(QStringLiteral(", "))),
                m_copy);
        }
        // One row a step of the kept statement: the caller's transaction makes them one write.
        for (const CopiedRow &row : rows) {
            sqlite3_bind_int64(m_copy.stmt, 1, row.id);
            for (int i = 0; i < row.stored.size(); ++i)
                bindWritten(m_copy.stmt, i + 2, row.stored.at(i));
            if (const Result r = runWrite(m_handle, m_copy); !r)
                return r;
        }
        return Result::success();
    }

private:
    sqlite3 *m_handle;
    const TableDef &m_def; // the cursor's, which outlives its table
    QString m_table; // quoted, with its schema
    QString m_columns;
    Prepared m_fetch, m_insert, m_remove, m_copy;
    // Updates by the fields they write: a row's commit writes only the fields this session changed, so a
    // field nobody here touched keeps exactly what is stored.
    std::map<QByteArray, std::unique_ptr<Prepared>> m_updates;
    std::map<int, std::unique_ptr<Prepared>> m_manyInserts; // by the number of rows
};

} // namespace

SqliteEngine::SqliteEngine(QString connectionName, bool owned)
    : m_connectionName(std::move(connectionName)), m_owned(owned)
{
}

SqliteEngine::~SqliteEngine()
{
    if (m_writing)
        m_check->writeEnds();
    if (m_owned)
        sql::closeConnection(m_connectionName);
}

QSqlDatabase SqliteEngine::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

Result SqliteEngine::run(const QString &statement)
{
    QSqlQuery q(connection());
    return sql::run(q, statement);
}

Result SqliteEngine::beginWrite()
{
    const QString statement = QStringLiteral("BEGIN IMMEDIATE");
    if (!m_check)
        return run(statement);
    if (m_check->damaged())
        return Result::failure(FileReadOnly, errorMessage(FileReadOnly), statement);
    if (!m_writing) {
        m_check->writeBegins();
        m_writing = true;
    }
    const Result r = run(statement);
    writeOver();
    return r;
}

Result SqliteEngine::commit()
{
    const Result r = run(QStringLiteral("COMMIT"));
    writeOver();
    return r;
}

Result SqliteEngine::rollback()
{
    const Result r = run(QStringLiteral("ROLLBACK"));
    writeOver();
    return r;
}

void SqliteEngine::writeOver()
{
    if (!m_writing)
        return;
    sqlite3 *h = sql::handleOf(connection());
    if (h && !sqlite3_get_autocommit(h))
        return; // the transaction is still open
    m_writing = false;
    m_check->writeEnds();
}

Result SqliteEngine::savepoint(const QString &name)
{
    return run(QStringLiteral("SAVEPOINT ") + name);
}

Result SqliteEngine::release(const QString &name)
{
    return run(QStringLiteral("RELEASE ") + name);
}

Result SqliteEngine::rollbackTo(const QString &name)
{
    return run(QStringLiteral("ROLLBACK TO ") + name);
}

qint64 SqliteEngine::foreignChanges()
{
    return sql::dataVersion(connection());
}

qint64 SqliteEngine::tableVersion(const QString &table)
{
    return changelog::version(connection(), table);
}

ChangesSince SqliteEngine::changesSince(const QString &table, qint64 seen)
{
    const changelog::Changes c = changelog::since(connection(), table, seen);
    return ChangesSince {c.complete, c.version, c.rowids};
}

LogState SqliteEngine::logState(const QString &table)
{
    const changelog::State s = changelog::state(connection(), table);
    return LogState {s.version, s.oldest, s.newest};
}

void SqliteEngine::pruneChanges()
{
    const LateCheck::Writing writing(m_check);
    changelog::prune(connection());
}

std::unique_ptr<TableStore> SqliteEngine::table(const TableDef &def, TableScope scope)
{
    return std::make_unique<SqliteTable>(sql::handleOf(connection()), def, scope);
}

namespace {

class KeptRun final : public StatementRun
{
public:
    KeptRun(const QSqlDatabase &db, const QString &statement, const QVariantList &params)
        : m_query(db, statement, params)
    {
    }
    bool next() override { return m_query.next(); }
    QVariant value(int field) const override { return m_query.value(field); }

private:
    sql::KeptQuery m_query;
};

} // namespace

namespace {

// A work table's fields as SQLite declares them, or as its first value of each column says.
TableDef describeWork(const QSqlDatabase &db, const QString &alias, const QList<FieldDef> &columns)
{
    TableDef def;
    def.name = alias;
    const QString table = QStringLiteral("temp.") + sql::quoted(alias);
    QSqlQuery info = sql::exec(db, QStringLiteral("PRAGMA temp.table_info(%1)").arg(sql::quoted(alias)));
    while (info.next()) {
        const QString name = info.value(1).toString();
        const QString declared = info.value(2).toString().toUpper();
        auto hint = std::find_if(columns.cbegin(), columns.cend(),
            [&](const FieldDef &f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
        if (hint != columns.cend()) {
            FieldDef f = *hint;
            f.name = name;
            def.fields.append(f);
            continue;
        }
        FieldType type = FieldType::Text;
        if (declared.contains(QLatin1String("INT")))
            type = FieldType::Integer;
        else if (declared.contains(QLatin1String("REAL")) || declared.contains(QLatin1String("NUM")))
            type = FieldType::Real;
        else if (declared.isEmpty()) {
            // An expression: typed by what it holds.
            QSqlQuery probe = sql::exec(db,
                QStringLiteral("SELECT typeof(%1) FROM %2 WHERE %1 IS NOT NULL LIMIT 1").arg(sql::quoted(name), table));
            const QString held = probe.next() ? probe.value(0).toString() : QString();
            type = held == QLatin1String("integer") ? FieldType::Integer
                : held == QLatin1String("real")     ? FieldType::Real
                                                    : FieldType::Text;
        }
        def.fields.append(FieldDef::make(name, type));
    }
    return def;
}

} // namespace

void SqliteEngine::createWork(const QString &name, const QList<FieldDef> &fields)
{
    QStringList cols;
    for (const FieldDef &f : fields)
        cols << sql::quoted(f.name) + QLatin1Char(' ') + sql::columnType(f.type);
    dropWork(name);
    sql::exec(connection(), QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(sql::quoted(name), cols.join(", ")));
}

TableDef SqliteEngine::queryIntoWork(
    const QString &name, const QString &statement, const QVariantList &params, const QList<FieldDef> &columns)
{
    dropWork(name);
    sql::exec(connection(), QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(sql::quoted(name), statement), params);
    return describeWork(connection(), name, columns);
}

void SqliteEngine::dropWork(const QString &name)
{
    sql::exec(connection(), QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(sql::quoted(name)));
}

std::unique_ptr<StatementRun> SqliteEngine::run(const QString &statement, const QVariantList &params)
{
    return std::make_unique<KeptRun>(connection(), statement, params);
}

Writer SqliteEngine::writer()
{
    return {loginName(), hostName()};
}

qint64 SqliteEngine::takeCode(const QString &table)
{
    if (m_check && m_check->damaged())
        throw Error(FileReadOnly, errorMessage(FileReadOnly), QStringLiteral("store_counters"));
    // Its statements commit by themselves: the check after the opening gives way to them as to a transaction.
    const LateCheck::Writing writing(m_check);
    const QSqlDatabase db = connection();
    const QString name = table.toLower();
    sql::exec(db, QStringLiteral("INSERT OR IGNORE INTO store_counters (tablename, next) VALUES (?, 1)"), {name});
    const qint64 next = nextCode(table);
    sql::exec(db, QStringLiteral("UPDATE store_counters SET next = ? WHERE tablename = ?"), {next + 1, name});
    return next;
}

qint64 SqliteEngine::nextCode(const QString &table)
{
    const QSqlDatabase db = connection();
    QSqlQuery counter
        = sql::exec(db, QStringLiteral("SELECT next FROM store_counters WHERE tablename = ?"), {table.toLower()});
    qint64 next = counter.next() ? counter.value(0).toLongLong() : 1;
    counter.finish();
    QSqlQuery highest
        = sql::exec(db, QStringLiteral("SELECT COALESCE(MAX(code), 0) + 1 FROM main.%1").arg(sql::quoted(table)));
    if (highest.next())
        next = std::max(next, highest.value(0).toLongLong());
    highest.finish();
    return next;
}

Result SqliteEngine::keepCode(const QString &table, qint64 next)
{
    if (m_check && m_check->damaged())
        return Result::failure(FileReadOnly, errorMessage(FileReadOnly), QStringLiteral("store_counters"));
    const LateCheck::Writing writing(m_check);
    QSqlQuery q(connection());
    return sql::run(q,
        QStringLiteral("INSERT INTO store_counters (tablename, next) VALUES (?, ?) "
                       "ON CONFLICT (tablename) DO UPDATE SET next = MAX(next, excluded.next)"),
        {table.toLower(), next});
}

} // namespace store::sqlite
