// The outcome of a transaction whose COMMIT went out and whose reply was lost with the connection: the server
// is asked by the transaction's id on a new connection, once nothing of the old session can still change it.
#include "store/postgres/pgengine.h"
#include "store/postgres/pgschema.h"

#include <utility>

namespace store::pg {

Result PgEngine::endTransaction()
{
    const qint64 txid = std::exchange(m_txid, 0);
    const int pid = m_pid;
    const Status s = m_db->command(QStringLiteral("COMMIT"));
    if (s) {
        countOwnCommit();
        return Result::success();
    }
    if (s.number != ServerNotReached || txid == 0) {
        // A deferred command that failed kept COMMIT from running: the transaction is ended here.
        if (m_db->inTransaction())
            m_db->rollback();
        return s.result();
    }
    // The connection went after COMMIT was sent: the transaction may have committed, its reply lost on the way.
    // The connection is done with; the server is asked on a new one.
    m_db->close();
    switch (outcomeOf(txid, pid)) {
    case Outcome::Committed:
        countOwnCommit();
        return Result::success();
    case Outcome::Aborted:
        break;
    case Outcome::Unknown:
        m_unresolved = txid;
        m_unresolvedPid = pid;
        break;
    }
    return s.result();
}

PgEngine::Outcome PgEngine::outcomeOf(qint64 txid, int pid)
{
    m_writing = false;
    if (!reconnected())
        return Outcome::Unknown;
    for (int look = 0; look < 3; ++look) {
        Rows rows;
        const Status s = m_db->query(QStringLiteral("SELECT txid_status(?::bigint)"), {txid}, &rows);
        if (!s) {
            // An id beyond the server's next: the server lost it in a crash, before anything of it committed.
            return s.sqlState == "22023" ? Outcome::Aborted : Outcome::Unknown;
        }
        const QString status = rows.value(0, 0).toString();
        if (status == QLatin1String("committed"))
            return Outcome::Committed;
        if (status == QLatin1String("aborted"))
            return Outcome::Aborted;
        if (status != QLatin1String("in progress") || look == 2)
            return Outcome::Unknown;
        if (look == 0) {
            // Its session may still be committing: a writer holds the writers' lock to its end. Waited for as
            // long as any lock (lock_timeout); the lock is let go at once.
            m_db->query(QStringLiteral("SELECT pg_advisory_xact_lock(?::bigint)"), {WritersLock});
            continue;
        }
        // Its session has not seen the connection go (the COMMIT may never have reached it): ended now, the
        // transaction has either committed already or never will. Only the session still running that
        // transaction is ended; from version 14 the server waits until it is gone.
        const QString terminate = m_db->serverVersion() >= 140000 ? QStringLiteral("pg_terminate_backend(pid, 10000)")
                                                                  : QStringLiteral("pg_terminate_backend(pid)");
        m_db->query(QStringLiteral("SELECT %1 FROM pg_stat_activity WHERE pid = ?::integer "
                                   "AND backend_xid::text = (?::bigint % 4294967296)::text")
                        .arg(terminate),
            {pid, txid});
    }
    return Outcome::Unknown;
}

Result PgEngine::settleUnresolved()
{
    if (m_unresolved == 0)
        return Result::success();
    const Outcome outcome = outcomeOf(m_unresolved, m_unresolvedPid);
    if (outcome == Outcome::Unknown && !m_db->isOpen())
        return Result::failure(ServerNotReached, {}, QStringLiteral("BEGIN"));
    m_unresolved = 0;
    if (outcome != Outcome::Committed)
        return Result::success();
    ++m_notified; // what it stored is read again
    return Result::failure(GeneralFailure,
        QStringLiteral("сохранение, ответ на которое не дошел из-за потери связи, все же записано на сервере; "
                       "эти изменения уже сохранены и второй раз не записываются."),
        QStringLiteral("COMMIT"));
}

} // namespace store::pg
