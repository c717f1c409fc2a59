// One connection to a PostgreSQL server through libpq: statements with bound values, each text prepared once per
// connection; transactions and savepoints; the writers' lock; notifications between workstations. Private to
// the store's engines: libpq's own types stay behind this header.
#pragma once

#include "store/error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace store::pg {

// How a call ended: the store's error number and what the server said.
struct Status
{
    int number = NoError;
    QByteArray sqlState; // the server's five-character code; empty when the failure was the client's own
    QString message; // the server's primary text (in its lc_messages), or libpq's
    QString detail; // the server's detail and hint, when it gave them
    QString constraint; // the constraint that failed, when one did
    QString statement;

    bool ok() const { return number == NoError; }
    explicit operator bool() const { return ok(); }
    // As the store reports it: its own message for a number it knows, the server's text beside it.
    Result result() const;
};

// The rows a statement returned, their values as the store keeps them.
class Rows
{
public:
    Rows();
    ~Rows();
    Rows(Rows &&) noexcept;
    Rows &operator=(Rows &&) noexcept;

    int count() const;
    int columns() const;
    QString columnName(int column) const;
    QVariant value(int row, int column) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    qlonglong affected() const;

    // The server's own text of a value, for a decoder that reads it once: valid while the rows live.
    bool isNull(int row, int column) const;
    QByteArray text(int row, int column) const;
    // The server's type of a column (a TypeOid for the built-in ones).
    unsigned type(int column) const;

private:
    friend class Connection;
    struct Deleter
    {
        void operator()(pg_result *result) const;
    };
    std::unique_ptr<pg_result, Deleter> m_result;
};

// A notification another connection sent on a channel this one listens to.
struct Notification
{
    QString channel;
    QString payload;
    int senderPid = 0;
};

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects with a libpq connection string; `applicationName` (user@host of the workstation) shows in the
    // server's list of sessions. The user and the password, when given, are those of a login dialog: they
    // override the string's and are never kept beyond the call. The session speaks UTF-8.
    Status open(const QString &conninfo, const QString &applicationName, const QString &user = {},
        const QString &password = {});
    bool isOpen() const;
    // The connection string of the last open(), without what a login dialog gave: another connection of the
    // same program reaches the same database with it.
    const QString &conninfo() const { return m_conninfo; }
    // The last open() failed because the server asked for a password and none was known (~/.pgpass has none).
    bool needsPassword() const { return m_needsPassword; }
    void close();

    // A statement run as plain text, never prepared: BEGIN, COMMIT, SAVEPOINT, SET, LISTEN and definitions,
    // which the server refuses to prepare or which a prepared plan would outlive. Several statements may go in
    // one text: the rows, when asked for, are the last statement's; the first failure is the call's.
    Status command(const QString &sql, Rows *rows = nullptr);

    // A statement with `?` placeholders and bound values; its text is prepared at its first run on this
    // connection and reused after. The rows, when asked for, are read whole before the call returns.
    Status query(const QString &sql, const QVariantList &params = {}, Rows *rows = nullptr);
    // As query(), but the text is parsed afresh and nothing is kept: for statements on work tables that come and
    // go, whose kept plans would outlive them.
    Status queryOnce(const QString &sql, const QVariantList &params = {}, Rows *rows = nullptr);
    // How many statements this connection keeps prepared.
    int preparedCount() const { return int(m_prepared.size()); }

    // Hears each round trip to the server just before it is sent: the statement's text, and whether it is the
    // preparing of a text that is then run. For the benchmarks' counts; none by default.
    using Watch = std::function<void(const QString &sql, bool preparing)>;
    void setWatch(Watch watch) { m_watch = std::move(watch); }
    // For the tests of a reply lost on the way: asked of each plain-text statement once it has been sent. When
    // it answers true, the server's reply is waited for and thrown away and the connection cut, and the call
    // fails as a connection lost before the reply came would: the server did the statement, the caller never
    // hears so. None by default.
    using LoseReply = std::function<bool(const QString &sql)>;
    void setLoseReply(LoseReply lose) { m_loseReply = std::move(lose); }
    // Shuts the connection's socket both ways, as a failing network would; libpq finds the connection lost at
    // its next read or write.
    void cut();

    // A command of the open transaction whose reply nobody waits for (SAVEPOINT, RELEASE): it goes to the server
    // in the round trip of the next statement, before it. Its failure is that statement's.
    void defer(const QString &sql) { m_deferred.append(sql); }
    // Forgets the deferred commands: the transaction is ended or rolled back whole.
    void dropDeferred() { m_deferred.clear(); }

    Status begin();
    Status commit();
    Status rollback();
    // Savepoints exist inside a transaction only; outside one the server refuses them.
    Status savepoint(const QString &name);
    Status releaseSavepoint(const QString &name);
    Status rollbackToSavepoint(const QString &name);
    bool inTransaction() const;
    // A statement of the open transaction failed: until it rolls back (or back to a savepoint) nothing runs.
    bool transactionFailed() const;

    // Takes the writers' lock of the database for the rest of the transaction: committing writers queue on it,
    // so that the change versions they write are read in the order they commit. Waits while another holds it.
    Status lockWriters(qlonglong key);

    Status listen(const QString &channel);
    // Sends a notification; inside a transaction it is delivered when the transaction commits, never if it
    // rolls back.
    Status notify(const QString &channel, const QString &payload = {});
    // The connection's socket, for a QSocketNotifier: readable when a notification may have come; -1 if closed.
    int socket() const;
    // The notifications that have come, oldest first; reads what the socket holds without waiting.
    std::vector<Notification> takeNotifications();

    // The server process serving this connection.
    int backendPid() const;
    // The server and database this connection reached, as "host:port/database": two connections with the same
    // key are on one server, where a process number names one session.
    QString serverKey() const;
    // The server's version as a number (150004 for 15.4); 0 when not connected.
    int serverVersion() const;
    // The login and the database of the open connection.
    QString user() const;
    QString database() const;
    // A name quoted for SQL text, inner quotes doubled.
    QString quotedIdentifier(const QString &name) const;

private:
    Status statusOf(pg_result *result, const QString &statement) const;
    Status connectionFailure(const QString &statement) const;
    Status runPrepared(const QString &sql, const QVariantList &params, Rows *rows, bool retried);
    // Sends the deferred commands with a prepared statement, in one round trip (libpq's pipeline mode).
    Status runPipelined(const QByteArray &name, const std::vector<const char *> &data, const QString &sql, Rows *rows);
    // Sends the deferred commands on their own.
    Status flushDeferred();

    pg_conn *m_conn = nullptr;
    bool m_needsPassword = false;
    QString m_conninfo;
    // Statement names by translated text and parameter types.
    QHash<QByteArray, QByteArray> m_prepared;
    qint64 m_preparedMade = 0;
    Watch m_watch;
    LoseReply m_loseReply;
    QStringList m_deferred;
};

} // namespace store::pg
