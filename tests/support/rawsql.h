// SQL of another program on a test's database: a connection of its own to the same database, as a database
// browser or an import tool on another workstation has, knowing nothing of the store's engine. Rows come back
// read whole, so that no statement keeps a read open between two calls.
#pragma once

#include "support/engines.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <memory>

namespace store {
class Database;
class DataSession;
} // namespace store

namespace support {

// The rows of one statement, read whole: next() moves to the first row and on, as a query's pointer does.
class SqlRows
{
public:
    // Whether the statement ran; when it did not, error() says why.
    bool ok() const { return m_error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

    bool next() { return ++m_at < m_rows.size(); }
    // A value of the current row: by column number, or by the column's name (any case).
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    // How many rows the statement returned, and how many columns each has.
    int size() const { return int(m_rows.size()); }
    int columns() const { return int(m_columns.size()); }
    // How many rows an INSERT, UPDATE or DELETE touched.
    qint64 affected() const { return m_affected; }

private:
    friend class SqliteRawConnection;
    friend class PostgresRawConnection;

    QString m_error;
    QStringList m_columns;
    QVector<QVariantList> m_rows;
    qint64 m_affected = 0;
    int m_at = -1;
};

// A connection of another program: statements with bound values (`?`), each run on its own, the connection's
// state (an open transaction, say) kept from one statement to the next.
class RawConnection
{
public:
    virtual ~RawConnection() = default;
    virtual SqlRows run(const QString &sql, const QVariantList &params) = 0;
    // Whether a transaction begun by a statement is still open.
    virtual bool inTransaction() const = 0;
};

// Another program's connection on an engine: on SQLite `where` is the file, opened with the busy timeout
// (read-only when asked) and with upper() and lower() that know every alphabet, as such a tool gives them; on
// PostgreSQL it is the connection string.
std::unique_ptr<RawConnection> rawConnection(
    const Engine &engine, const QString &where, int busyTimeoutMs, bool readOnly = false);
// Another program's connection to a PostgreSQL server, by its connection string.
std::unique_ptr<RawConnection> postgresConnection(const QString &conninfo, int busyTimeoutMs = 200);

// Runs SQL with bound parameters as another program would, on a connection of its own to the database of `db`
// that waits for a lock as long as `db` does. The connection closes after each statement, unless a transaction
// is open on it: then it is kept for the next statement until the transaction ends, the Database is forgotten
// below, or the test ends. A statement that fails fails the test.
SqlRows run(const store::Database &db, const QString &sql, const QVariantList &params = {});
// As run(), but a statement that fails leaves the test alone: the rows say why.
SqlRows tryRun(const store::Database &db, const QString &sql, const QVariantList &params = {});
// The first column of the first row, or an invalid value when there is no row.
QVariant scalar(const store::Database &db, const QString &sql, const QVariantList &params = {});
// Closes the other program's connection to the database of `db`, if one is open.
void forgetConnection(const store::Database &db);
// Closes every such connection; done at the end of every test.
void forgetConnections();

// A connection of SQLite's own on a file, for the tests of SQLite itself: locks that another connection holds,
// journal modes, a transaction held open in a second connection. Closed when it goes.
class SqliteConnection
{
public:
    explicit SqliteConnection(const QString &file, int busyTimeoutMs = 200);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// The SQLite connection of a session itself, for the tests that watch the engine's statements at work on it
// (its trace, its kept statements, its handle).
QSqlDatabase sessionSqlite(const store::DataSession &session);

} // namespace support
