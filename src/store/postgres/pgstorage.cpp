// The server's database opened by the store: connections configured alike, the store's tables and the change
// log's triggers made in the server's terms.
#include "store/postgres/pgstorage.h"

#include "store/postgres/pgconnection.h"
#include "store/postgres/pgengine.h"
#include "store/postgres/pgschema.h"
#include "store/workstation.h"

#include <QSet>

namespace store::pg {

namespace {

[[noreturn]] void fail(const Status &s)
{
    throw Error(s.result());
}

void run(Connection &db, const QString &sql)
{
    if (const Status s = db.command(sql); !s)
        fail(s);
}

Rows rowsOf(Connection &db, const QString &sql, const QVariantList &params)
{
    Rows rows;
    if (const Status s = db.queryOnce(sql, params, &rows); !s)
        fail(s);
    return rows;
}

bool exists(Connection &db, const QString &relation)
{
    return !rowsOf(db, QStringLiteral("SELECT to_regclass(?)::oid"), {relation}).value(0, 0).isNull();
}

} // namespace

QString workstationName()
{
    return store::workstationName();
}

PgStorage::PgStorage(ServerLogin login, DatabaseOptions options)
    : m_login(std::move(login)), m_options(std::move(options))
{
    if (m_login.applicationName.isEmpty())
        m_login.applicationName = workstationName();
}

PgStorage::~PgStorage() = default;

std::unique_ptr<PgStorage> PgStorage::open(
    const ServerLogin &login, const DatabaseOptions &options, OpenFailure *failure)
{
    std::unique_ptr<PgStorage> storage(new PgStorage(login, options));
    Status s;
    bool needsPassword = false;
    std::unique_ptr<Connection> db = storage->newConnection(&s, &needsPassword);
    if (!db) {
        if (failure)
            *failure = OpenFailure {s.result(), needsPassword};
        return nullptr;
    }
    try {
        // A standby only reads; a login without the right to write the log writes nothing at all.
        const Rows rights = rowsOf(*db,
            QStringLiteral("SELECT pg_is_in_recovery(), current_user, current_database(), "
                           "CASE WHEN to_regclass('store_changes') IS NULL "
                           "THEN COALESCE(has_schema_privilege(current_schema(), 'CREATE'), false) "
                           "ELSE has_table_privilege('store_changes', 'INSERT') END"),
            {});
        const QString user = rights.value(0, 1).toString(), database = rights.value(0, 2).toString();
        if (rights.value(0, 0).toLongLong() != 0)
            storage->m_readOnlyReason = QStringLiteral("Сервер базы данных %1 сейчас только отдает данные (это "
                                                       "резервный сервер): данные можно смотреть, но изменения не "
                                                       "будут сохранены.")
                                            .arg(database);
        else if (rights.value(0, 3).toLongLong() == 0)
            storage->m_readOnlyReason = QStringLiteral("У пользователя %1 нет права записи в базу данных %2 на "
                                                       "сервере: данные можно смотреть, но изменения не будут "
                                                       "сохранены.")
                                            .arg(user, database);
        if (storage->m_readOnlyReason.isEmpty() && login.makesSchema) {
            if (!exists(*db, QStringLiteral("store_changes")) || !exists(*db, QStringLiteral("store_counters"))
                || rowsOf(*db, QStringLiteral("SELECT to_regprocedure('store_log_change()')::oid"), {})
                       .value(0, 0)
                       .isNull()) {
                storage->m_engine = storage->newEngine(std::move(db));
                storage->underWritersLock([](Connection &c) {
                    for (const QString &statement : bookkeepingStatements())
                        run(c, statement);
                });
            }
        } else if (!storage->m_readOnlyReason.isEmpty()) {
            run(*db, QStringLiteral("SET default_transaction_read_only = on"));
        }
        if (!storage->m_engine)
            storage->m_engine = storage->newEngine(std::move(db));
    } catch (const Error &e) {
        if (failure)
            *failure = OpenFailure {Result::failure(e.number(), e.message(), e.statement()), false};
        return nullptr;
    }
    return storage;
}

namespace {

// Opens and configures `db`: the busy wait as lock_timeout, the change log's channel listened to, nothing
// written when read-only.
Status openConfigured(Connection &db, const ServerLogin &login, int busyTimeoutMs, bool readOnly)
{
    Status s = db.open(login.conninfo, login.applicationName, login.user, login.password);
    // A lock held elsewhere is waited for as long as the busy wait, then counts as in use. Notices of what
    // already exists stay on the server.
    if (s)
        s = db.command(QStringLiteral("SET lock_timeout = %1; SET client_min_messages = warning; LISTEN %2%3")
                           .arg(std::max(1, busyTimeoutMs))
                           .arg(quotedAsIs(changesChannel()),
                               readOnly ? QStringLiteral("; SET default_transaction_read_only = on") : QString()));
    return s;
}

} // namespace

PgEngine::Reopen PgStorage::reopening() const
{
    // Copies: an engine may outlive the storage that made it.
    return [login = m_login, busy = m_options.busyTimeoutMs, readOnly = !m_readOnlyReason.isEmpty()](
               Connection &db) { return openConfigured(db, login, busy, readOnly); };
}

std::unique_ptr<PgEngine> PgStorage::newEngine(std::unique_ptr<Connection> db) const
{
    auto engine = std::make_unique<PgEngine>(std::move(db));
    engine->setReopen(reopening());
    return engine;
}

std::unique_ptr<Connection> PgStorage::newConnection(Status *failure, bool *needsPassword) const
{
    auto db = std::make_unique<Connection>();
    const Status s = openConfigured(*db, m_login, m_options.busyTimeoutMs, !m_readOnlyReason.isEmpty());
    if (!s) {
        if (failure)
            *failure = s;
        if (needsPassword)
            *needsPassword = db->needsPassword();
        return nullptr;
    }
    return db;
}

void PgStorage::underWritersLock(const std::function<void(Connection &)> &work)
{
    Engine &e = engine();
    if (const Result r = e.beginWrite(); !r)
        throw Error(r);
    try {
        work(m_engine->connection());
    } catch (...) {
        e.rollback();
        throw;
    }
    if (const Result r = e.commit(); !r)
        throw Error(r);
}

Engine &PgStorage::engine()
{
    return *m_engine;
}

std::unique_ptr<Engine> PgStorage::connect(const QString &purpose)
{
    Q_UNUSED(purpose);
    Status s;
    std::unique_ptr<Connection> db = newConnection(&s);
    if (!db)
        fail(s);
    return newEngine(std::move(db));
}

void PgStorage::defineTable(const TableDef &table)
{
    if (!m_readOnlyReason.isEmpty())
        return;
    Connection &db = m_engine->connection();
    const QString name = quotedName(table.name);
    QSet<QString> existing;
    {
        const Rows columns = rowsOf(db,
            QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(?) AND attnum > 0 "
                           "AND NOT attisdropped"),
            {name});
        for (int i = 0; i < columns.count(); ++i)
            existing.insert(columns.value(i, 0).toString());
    }
    bool missing = existing.isEmpty();
    for (const FieldDef &f : table.fields)
        missing = missing || !existing.contains(f.name.toLower());
    for (const IndexDef &index : table.indexes)
        missing = missing || !exists(db, quotedName(index.name))
            || (index.unique && exists(db, quotedName(index.name + QStringLiteral("_repeated"))));
    missing = missing
        || (table.logged
            && rowsOf(db,
                   QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass(?) AND tgname = 'store_log'"),
                   {name})
                    .count()
                == 0);
    if (!missing)
        return;
    // Everything below may be run again by a workstation that started at the same time: it waits for the lock
    // and then finds the work done.
    underWritersLock([&](Connection &c) {
        // The identity comes after the fields, so that another program's INSERT ... VALUES of the fields in
        // their order stores them where SQLite does.
        QStringList columns;
        for (const FieldDef &f : table.fields)
            columns << columnDefinition(f);
        columns << identityColumn() + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        for (int i = 0; i < table.recordChecks.size(); ++i)
            columns << QStringLiteral("CONSTRAINT %1 CHECK (%2)")
                           .arg(quotedName(QStringLiteral("rr_%1").arg(i + 1)), table.recordChecks.at(i));
        run(c, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, columns.join(QStringLiteral(", "))));
        // A table made by an older build: keep its rows, add what it lacks.
        for (const FieldDef &f : table.fields) {
            FieldDef added = f;
            added.notNull = false;
            run(c, QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2").arg(name, columnDefinition(added)));
        }
        for (const IndexDef &index : table.indexes) {
            QStringList cols;
            for (const QString &field : index.fields)
                cols << quotedName(field);
            const QString statement = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)");
            const QString plain = quotedName(index.name + QStringLiteral("_repeated"));
            const QString list = cols.join(QStringLiteral(", "));
            if (!index.unique) {
                run(c, statement.arg(QString(), quotedName(index.name), name, list));
                continue;
            }
            run(c, QStringLiteral("SAVEPOINT unique_index"));
            const Status made = c.command(statement.arg(QStringLiteral("UNIQUE "), quotedName(index.name), name, list));
            if (made) {
                run(c, QStringLiteral("RELEASE SAVEPOINT unique_index"));
                run(c, QStringLiteral("DROP INDEX IF EXISTS %1").arg(plain));
                continue;
            }
            run(c, QStringLiteral("ROLLBACK TO SAVEPOINT unique_index"));
            run(c, QStringLiteral("RELEASE SAVEPOINT unique_index"));
            if (made.number != UniqueIndexViolated)
                fail(made);
            // Rows stored before the index was defined repeat a value: the database keeps working, its look-ups
            // indexed, and the unique index is tried again at every start until the repeats are gone.
            run(c, statement.arg(QString(), plain, name, list));
        }
        if (table.logged)
            run(c, logTriggerStatement(table.name));
    });
}

} // namespace store::pg
