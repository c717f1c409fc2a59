// The PostgreSQL engine: transactions under the writers' lock, savepoints as SQLite keeps them, change versions
// from the server's change log, work tables as temporary tables, codes from the counters table.
#include "store/postgres/pgengine.h"

#include "store/changelimits.h"
#include "store/postgres/pgschema.h"
#include "store/postgres/pgtable.h"
#include "store/postgres/pgtext.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace store::pg {

namespace {

// Commits of every engine of the process: a commit here is known to the other sessions of the process at once,
// before the server's notification of it reaches them.
std::atomic<qint64> processCommits {0};

// The server sessions of the process's engines, by server and process number: their notifications are counted
// by processCommits already.
std::mutex sessionsLock;
QSet<QString> &processSessions()
{
    static QSet<QString> sessions;
    return sessions;
}

QString sessionKey(const Connection &db)
{
    return db.serverKey() + QLatin1Char('#') + QString::number(db.backendPid());
}

bool ofThisProcess(const QString &serverKey, int pid)
{
    const std::lock_guard<std::mutex> hold(sessionsLock);
    return processSessions().contains(serverKey + QLatin1Char('#') + QString::number(pid));
}

QString savepointName(const QString &name)
{
    return quotedAsIs(name);
}

Error failure(const Status &s)
{
    return Error(s.result());
}

class PgRun final : public StatementRun
{
public:
    explicit PgRun(Rows rows) : m_rows(std::move(rows)), m_count(m_rows.count()) { }
    bool next() override { return ++m_at < m_count; }
    QVariant value(int field) const override { return m_rows.value(m_at, field); }

private:
    Rows m_rows;
    int m_count;
    int m_at = -1;
};

} // namespace

PgEngine::PgEngine(std::unique_ptr<Connection> connection) : m_db(std::move(connection))
{
    enterSession();
    // Commits made before this engine existed are nobody's news.
    m_ownCommits = processCommits.load();
}

PgEngine::~PgEngine()
{
    leaveSession();
}

void PgEngine::enterSession()
{
    m_pid = m_db->backendPid();
    m_serverKey = m_db->serverKey();
    m_session = sessionKey(*m_db);
    const std::lock_guard<std::mutex> hold(sessionsLock);
    processSessions().insert(m_session);
}

void PgEngine::leaveSession()
{
    const std::lock_guard<std::mutex> hold(sessionsLock);
    processSessions().remove(m_session);
}

bool PgEngine::reconnected()
{
    if (m_db->isOpen())
        return true;
    m_lost = true;
    if (m_writing || !m_reopen)
        return false;
    if (!m_reopen(*m_db))
        return false;
    leaveSession();
    enterSession();
    m_lost = false;
    m_savepoints.clear();
    m_implicit = false;
    // Whatever was committed meanwhile went unheard: the number moves, and every table is read whole once.
    ++m_notified;
    m_versionAfterLoss.clear();
    m_reconnectedOnce = true;
    return true;
}

bool PgEngine::wholeAfterLoss(const QString &table, qint64 seen)
{
    if (!m_reconnectedOnce)
        return false;
    const auto at = m_versionAfterLoss.constFind(table);
    if (at == m_versionAfterLoss.cend()) {
        m_versionAfterLoss.insert(table, -1);
        return true;
    }
    return seen < *at;
}

ProcessWriter::ProcessWriter(const Connection &connection) : m_session(sessionKey(connection))
{
    const std::lock_guard<std::mutex> hold(sessionsLock);
    processSessions().insert(m_session);
}

ProcessWriter::~ProcessWriter()
{
    const std::lock_guard<std::mutex> hold(sessionsLock);
    processSessions().remove(m_session);
}

void ProcessWriter::committed()
{
    ++processCommits;
}

Result PgEngine::command(const QString &sql)
{
    const Status s = m_db->command(sql);
    return s ? Result::success() : s.result();
}

Rows PgEngine::exec(const QString &sql, const QVariantList &params)
{
    reconnected();
    Rows rows;
    if (const Status s = m_db->query(sql, params, &rows); !s)
        throw failure(s);
    return rows;
}

Rows PgEngine::execOnce(const QString &sql, const QVariantList &params)
{
    reconnected();
    Rows rows;
    if (const Status s = m_db->queryOnce(sql, params, &rows); !s)
        throw failure(s);
    return rows;
}

Result PgEngine::beginWrite()
{
    if (m_db->inTransaction())
        return Result::failure(
            GeneralFailure, QStringLiteral("cannot start a transaction within a transaction"), QStringLiteral("BEGIN"));
    m_writing = false;
    reconnected();
    if (const Result settled = settleUnresolved(); !settled)
        return settled;
    // One round trip: the transaction, the lock, and the transaction's id, by which the outcome of a COMMIT
    // whose reply is lost is asked. A lock held past lock_timeout fails as in use.
    const QString statement
        = QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1), txid_current()").arg(WritersLock);
    Rows rows;
    const Status s = m_db->command(statement, &rows);
    if (!s) {
        if (m_db->inTransaction())
            m_db->rollback();
        return s.result();
    }
    const Result r = Result::success();
    m_txid = rows.value(0, 1).toLongLong();
    m_implicit = false;
    m_savepoints.clear();
    m_writing = true;
    return r;
}

Result PgEngine::commit()
{
    m_savepoints.clear();
    m_implicit = false;
    m_writing = false;
    if (m_db->transactionFailed()) {
        m_txid = 0;
        // The server ends a spoilt transaction with a rollback, whatever COMMIT says: nothing of it is stored.
        m_db->rollback();
        return Result::failure(
            GeneralFailure, QStringLiteral("a statement of the transaction failed"), QStringLiteral("COMMIT"));
    }
    return endTransaction();
}

void PgEngine::countOwnCommit()
{
    ++m_ownCommits;
    ++processCommits;
}

Result PgEngine::rollback()
{
    m_txid = 0;
    m_savepoints.clear();
    m_implicit = false;
    m_writing = false;
    m_db->dropDeferred();
    return command(QStringLiteral("ROLLBACK"));
}

Result PgEngine::savepoint(const QString &name)
{
    if (!m_writing) {
        reconnected();
    }
    const bool begin = !m_db->inTransaction();
    if (begin) {
        if (const Result settled = settleUnresolved(); !settled)
            return settled;
    }
    if (!begin) {
        // Inside a transaction it goes with the next statement: a round trip less.
        m_db->defer(QStringLiteral("SAVEPOINT ") + savepointName(name));
        m_savepoints.append(name);
        return Result::success();
    }
    Rows rows;
    const Status s
        = m_db->command(QStringLiteral("BEGIN; SAVEPOINT %1; SELECT txid_current()").arg(savepointName(name)), &rows);
    if (!s) {
        if (begin && m_db->inTransaction())
            m_db->rollback();
        return s.result();
    }
    const Result r = Result::success();
    if (begin) {
        m_txid = rows.value(0, 0).toLongLong();
        m_implicit = true;
        m_writing = true;
        m_savepoints.clear();
    }
    m_savepoints.append(name);
    return r;
}

Result PgEngine::release(const QString &name)
{
    // It goes with the next statement, COMMIT most often.
    m_db->defer(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(name));
    const Result r = Result::success();
    const qsizetype at = m_savepoints.lastIndexOf(name);
    if (at >= 0)
        m_savepoints.erase(m_savepoints.begin() + at, m_savepoints.end());
    if (m_implicit && m_savepoints.isEmpty()) {
        m_implicit = false;
        m_writing = false;
        return endTransaction();
    }
    return r;
}

Result PgEngine::rollbackTo(const QString &name)
{
    // In a failed transaction the deferred commands could not run, and would keep the rollback from running.
    if (m_db->transactionFailed())
        m_db->dropDeferred();
    const Result r = command(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName(name));
    if (r) {
        const qsizetype at = m_savepoints.lastIndexOf(name);
        if (at >= 0)
            m_savepoints.erase(m_savepoints.begin() + at + 1, m_savepoints.end());
    }
    return r;
}

qint64 PgEngine::foreignChanges()
{
    if (m_lost)
        reconnected();
    if (!m_lost) {
        for (const Notification &n : m_db->takeNotifications()) {
            if (n.senderPid != m_pid && !ofThisProcess(m_serverKey, n.senderPid))
                ++m_notified;
        }
        m_lost = !m_db->isOpen();
    }
    // Without the connection nothing is known: every ask is a change, and the reads that follow say why they fail.
    if (m_lost)
        return -(++m_lostAsks);
    return m_notified + (processCommits.load() - m_ownCommits);
}

qint64 PgEngine::tableVersion(const QString &table)
{
    const Rows rows = exec(
        QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM store_changes WHERE tablename = ?"), {table.toLower()});
    const qint64 version = rows.count() > 0 ? rows.value(0, 0).toLongLong() : 0;
    // A reader that reads whole now has seen the table at this version.
    if (m_reconnectedOnce && !m_versionAfterLoss.contains(table.toLower()))
        m_versionAfterLoss.insert(table.toLower(), version);
    return version;
}

LogState PgEngine::logState(const QString &table)
{
    const QString name = table.toLower();
    const Rows rows
        = exec(QStringLiteral("SELECT COALESCE((SELECT MAX(seq) FROM store_changes WHERE tablename = ?), 0), "
                              "COALESCE((SELECT MIN(seq) FROM store_changes), 0), "
                              "COALESCE((SELECT MAX(seq) FROM store_changes), 0)"),
            {name});
    LogState s;
    if (rows.count() > 0)
        s = LogState {rows.value(0, 0).toLongLong(), rows.value(0, 1).toLongLong(), rows.value(0, 2).toLongLong()};
    // As tableVersion(): a reader that reads whole now has seen the table at this version.
    if (m_reconnectedOnce && !m_versionAfterLoss.contains(name))
        m_versionAfterLoss.insert(name, s.version);
    return s;
}

ChangesSince PgEngine::changesSince(const QString &table, qint64 seen)
{
    // One statement, so one snapshot: the oldest entry left, the table's latest, and its entries after `seen`.
    const QString name = table.toLower();
    const Rows rows = exec(QStringLiteral("SELECT 0, (SELECT MIN(seq) FROM store_changes), "
                                          "(SELECT COALESCE(MAX(seq), 0) FROM store_changes WHERE tablename = ?) "
                                          "UNION ALL SELECT 1, seq, changed FROM store_changes "
                                          "WHERE tablename = ? AND seq > ? ORDER BY 1, 2"),
        {name, name, seen});
    ChangesSince out;
    out.version = seen;
    if (rows.count() == 0)
        return out;
    if (wholeAfterLoss(name, seen)) {
        out.complete = false;
        out.version = rows.value(0, 2).toLongLong();
        m_versionAfterLoss[name] = out.version;
        return out;
    }
    // Entries after `seen` may have been forgotten when the oldest one left is later than the next.
    const QVariant first = rows.value(0, 1);
    if (first.isValid() && first.toLongLong() > seen + 1) {
        out.complete = false;
        out.version = rows.value(0, 2).toLongLong();
        return out;
    }
    for (int i = 1; i < rows.count(); ++i) {
        out.version = std::max(out.version, rows.value(i, 1).toLongLong());
        out.rows.append(rows.value(i, 2).toLongLong());
    }
    std::sort(out.rows.begin(), out.rows.end());
    out.rows.erase(std::unique(out.rows.begin(), out.rows.end()), out.rows.end());
    return out;
}

void PgEngine::pruneChanges()
{
    // A range of the sequence from the oldest entry: one index range, at most PruneStep rows.
    exec(QStringLiteral("DELETE FROM store_changes WHERE seq < LEAST((SELECT MIN(seq) FROM store_changes) + ?, "
                        "(SELECT MAX(seq) FROM store_changes) - ? + 1)"),
        {changelog::PruneStep, changelog::KeptAfterPrune});
}

std::unique_ptr<TableStore> PgEngine::table(const TableDef &def, TableScope scope)
{
    return openTable(*m_db, def, scope);
}

void PgEngine::createWork(const QString &name, const QList<FieldDef> &fields)
{
    QStringList cols;
    for (const FieldDef &f : fields)
        cols << quotedAsIs(f.name) + QLatin1Char(' ') + columnType(f.type);
    cols << identityColumn() + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY");
    dropWork(name);
    execOnce(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(quotedName(name), cols.join(QStringLiteral(", "))));
}

TableDef PgEngine::queryIntoWork(
    const QString &name, const QString &statement, const QVariantList &params, const QList<FieldDef> &columns)
{
    dropWork(name);
    execOnce(QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(quotedName(name), statement), params);
    // Rows get their identities in the order the query gave them, as they lie in the new table. A stored
    // table's identity that the query took along (SELECT *) is no field of the result, as on SQLite.
    execOnce(QStringLiteral("ALTER TABLE %1 DROP COLUMN IF EXISTS %2, ADD COLUMN %2 bigint GENERATED BY DEFAULT AS "
                            "IDENTITY")
                 .arg(tableRef(name, true), identityColumn()));
    return describeWork(name, columns);
}

TableDef PgEngine::describeWork(const QString &name, const QList<FieldDef> &columns)
{
    TableDef def;
    def.name = name;
    const Rows info = exec(QStringLiteral("SELECT attname, atttypid FROM pg_attribute WHERE attrelid = ?::regclass "
                                          "AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
        {tableRef(name, true)});
    for (int i = 0; i < info.count(); ++i) {
        const QString column = info.value(i, 0).toString();
        if (column == identityColumn())
            continue;
        auto hint = std::find_if(columns.cbegin(), columns.cend(),
            [&](const FieldDef &f) { return f.name.compare(column, Qt::CaseInsensitive) == 0; });
        if (hint != columns.cend()) {
            FieldDef f = *hint;
            f.name = column;
            def.fields.append(f);
            continue;
        }
        const unsigned type = unsigned(info.value(i, 1).toLongLong());
        FieldType fieldType = FieldType::Text;
        if (type == Int2Oid || type == Int4Oid || type == Int8Oid || type == BoolOid || type == OidOid) {
            fieldType = FieldType::Integer;
        } else if (type == Float4Oid || type == Float8Oid) {
            fieldType = FieldType::Real;
        } else if (type == NumericOid) {
            // A sum of integers is a numeric on the server and an integer on SQLite: typed by what it holds.
            const Rows probe = execOnce(QStringLiteral("SELECT %1 = trunc(%1) FROM %2 WHERE %1 IS NOT NULL LIMIT 1")
                                            .arg(quotedAsIs(column), tableRef(name, true)));
            fieldType = probe.count() > 0 && !probe.value(0, 0).toLongLong() ? FieldType::Real : FieldType::Integer;
        }
        def.fields.append(FieldDef::make(column, fieldType));
    }
    return def;
}

void PgEngine::dropWork(const QString &name)
{
    execOnce(QStringLiteral("DROP TABLE IF EXISTS %1").arg(tableRef(name, true)));
}

std::unique_ptr<StatementRun> PgEngine::run(const QString &statement, const QVariantList &params)
{
    return std::make_unique<PgRun>(exec(statement, params));
}

Writer PgEngine::writer()
{
    if (m_writer.login.isEmpty()) {
        const Rows rows = execOnce(QStringLiteral("SELECT current_user, current_setting('application_name')"));
        m_writer = {rows.value(0, 0).toString(), rows.value(0, 1).toString()};
    }
    return m_writer;
}

qint64 PgEngine::takeCode(const QString &table)
{
    // One round trip: never below the highest code stored, the counter one past the code given.
    const Rows rows
        = exec(QStringLiteral("WITH highest AS (SELECT COALESCE(MAX(code), 0) + 1 AS next FROM %1) "
                              "INSERT INTO store_counters (tablename, next) SELECT ?, next + 1 FROM highest "
                              "ON CONFLICT (tablename) DO UPDATE "
                              "SET next = GREATEST(store_counters.next, excluded.next - 1) + 1 "
                              "RETURNING next - 1")
                   .arg(tableRef(table, false)),
            {table.toLower()});
    return rows.count() > 0 ? rows.value(0, 0).toLongLong() : 1;
}

Result PgEngine::keepCode(const QString &table, qint64 next)
{
    const Status s = m_db->query(QStringLiteral("INSERT INTO store_counters (tablename, next) VALUES (?, ?) "
                                                "ON CONFLICT (tablename) DO UPDATE "
                                                "SET next = GREATEST(store_counters.next, excluded.next)"),
        {table.toLower(), next});
    return s ? Result::success() : s.result();
}

qint64 PgEngine::nextCode(const QString &table)
{
    const Rows rows
        = exec(QStringLiteral("SELECT GREATEST(COALESCE((SELECT next FROM store_counters WHERE tablename = ?), "
                              "1), (SELECT COALESCE(MAX(code), 0) + 1 FROM %1))")
                   .arg(tableRef(table, false)),
            {table.toLower()});
    return rows.count() > 0 ? rows.value(0, 0).toLongLong() : 1;
}

} // namespace store::pg
