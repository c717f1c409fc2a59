// The PostgreSQL engine: one libpq connection of a session. Writers are ordered by the writers' lock, so that
// change versions become visible in the order they are given; other workstations' commits are learnt from the
// log trigger's notifications without asking the server, and the change log is the truth of what changed.
#pragma once

#include "store/engine.h"
#include "store/postgres/pgconnection.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

namespace store::pg {

class PgEngine final : public Engine
{
public:
    // Takes an open connection over; it listens to the change log's channel from now on.
    explicit PgEngine(std::unique_ptr<Connection> connection);
    ~PgEngine() override;
    PgEngine(const PgEngine &) = delete;
    PgEngine &operator=(const PgEngine &) = delete;

    Connection &connection() { return *m_db; }

    // Opens the connection again as it was first opened (login, settings, LISTEN), after the server went away.
    using Reopen = std::function<Status(Connection &)>;
    void setReopen(Reopen reopen) { m_reopen = std::move(reopen); }
    const Reopen &reopen() const { return m_reopen; }

    Result beginWrite() override;
    Result commit() override;
    Result rollback() override;
    // Outside a transaction a savepoint begins one (no write lock), which the release of that savepoint commits,
    // as SQLite does: a work table's rows are stored whole or not at all without a transaction of the caller's.
    Result savepoint(const QString &name) override;
    Result release(const QString &name) override;
    Result rollbackTo(const QString &name) override;

    // Moves with every notification of another server session and with every commit of another engine of this
    // process (known at once, before its notification arrives). Reads what the socket holds; asks the server
    // nothing. Once the connection is lost it moves at every call.
    qint64 foreignChanges() override;
    qint64 tableVersion(const QString &table) override;
    ChangesSince changesSince(const QString &table, qint64 seen) override;
    LogState logState(const QString &table) override;
    void pruneChanges() override;

    std::unique_ptr<TableStore> table(const TableDef &def, TableScope scope) override;
    void createWork(const QString &name, const QList<FieldDef> &fields) override;
    TableDef queryIntoWork(const QString &name, const QString &statement, const QVariantList &params,
        const QList<FieldDef> &columns) override;
    void dropWork(const QString &name) override;
    std::unique_ptr<StatementRun> run(const QString &statement, const QVariantList &params) override;

    // The login role and the connection's application name, asked once.
    Writer writer() override;
    qint64 takeCode(const QString &table) override;
    Result keepCode(const QString &table, qint64 next) override;
    qint64 nextCode(const QString &table) override;

private:
    Result command(const QString &sql);
    // Runs a statement whose failure is unexpected; throws store::Error.
    Rows exec(const QString &sql, const QVariantList &params = {});
    Rows execOnce(const QString &sql, const QVariantList &params = {});
    TableDef describeWork(const QString &name, const QList<FieldDef> &columns);
    // Outside a transaction of its own, a lost connection is opened again; true when it is open. A transaction
    // the loss cut short stays failed until it is ended: its later statements never run without it.
    bool reconnected();
    void enterSession();
    void leaveSession();
    // After a reconnection every reader reads its table whole once: what the lost session had heard is gone.
    bool wholeAfterLoss(const QString &table, qint64 seen);

    // A transaction whose COMMIT was sent and whose reply was lost with the connection: the server knows
    // whether it stood. Asked on a new connection; a session of it still there is ended first, so that the
    // answer is final.
    enum class Outcome
    {
        Committed,
        Aborted,
        Unknown,
    };
    // Sends COMMIT; a reply lost with the connection is asked of the server by the transaction's id.
    Result endTransaction();
    Outcome outcomeOf(qint64 txid, int pid);
    // A commit whose outcome could not be learnt is learnt before the next transaction begins: had it stood
    // after all, the edits it stored are not written again.
    Result settleUnresolved();
    void countOwnCommit();

    std::unique_ptr<Connection> m_db;
    Writer m_writer;
    int m_pid = 0;
    QString m_serverKey;
    QString m_session; // this engine's server session among the process's
    bool m_implicit = false; // the open transaction was begun by a savepoint
    QStringList m_savepoints; // open savepoints, innermost last
    qint64 m_notified = 0; // notifications of other sessions
    qint64 m_ownCommits = 0; // of this engine, counted in the process's commits too
    bool m_lost = false;
    qint64 m_lostAsks = 0;
    bool m_writing = false; // a transaction of this engine is open, or was when the connection went
    Reopen m_reopen;
    QHash<QString, qint64> m_versionAfterLoss; // tables read since the reconnection, at their version then
    bool m_reconnectedOnce = false;
    qint64 m_txid = 0; // the server's id of the open transaction, read as it began
    qint64 m_unresolved = 0; // a transaction whose COMMIT was sent and whose outcome is not known yet
    int m_unresolvedPid = 0; // the server session it ran in
};

// A connection of this process that writes outside the engines (an administrator's tool, or another program of
// the tests): its commits are known to the engines of the process at once, as their own commits are, and its
// notifications, which come later, count no more.
class ProcessWriter
{
public:
    explicit ProcessWriter(const Connection &connection);
    ~ProcessWriter();
    ProcessWriter(const ProcessWriter &) = delete;
    ProcessWriter &operator=(const ProcessWriter &) = delete;
    // After a statement of the connection that may have committed a write.
    void committed();

private:
    QString m_session;
};

} // namespace store::pg
