// Another program's SQL on a test's database, and SQLite's own connections for the tests of SQLite itself.
#include "support/rawsql.h"

#include "store/database.h"
#include "store/datasession.h"
#include "store/postgres/pgconnection.h"
#include "store/postgres/pgengine.h"
#include "store/sqlite/sqliteengine.h"

#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <sqlite3.h>

namespace support {

// Row and column must both be in range. The row index starts at -1 and next() can push it past the
// last row, so reading before the first next(), after the end, or on a failed statement gives an
// invalid QVariant, not an out-of-range access.
QVariant SqlRows::value(int column) const
{
    if (m_at < 0 || m_at >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(m_at).at(column);
}

// Scans the columns from the left, so when a join returns both "id" and "ID" the first one wins.
// An unknown name gives an invalid QVariant, just as a missing row does.
QVariant SqlRows::value(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return value(i);
    }
    return {};
}

namespace {

// Numbers the Qt connection names. Qt keeps connections in one registry by name, and adding a name
// twice would replace the earlier connection.
QAtomicInt connectionCounter;

// Returns the registered name, not the QSqlDatabase, because removeDatabase() must run when no
// copy of the object is left. The name comes back even when opening failed, so the caller can
// still unregister it.
QString openSqlite(const QString &file, int busyTimeoutMs, bool readOnly)
{
    const QString name = QStringLiteral("test-other-program-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // Options only take effect at open(), so they are set before it. A read-only connection with a
    // timeout of 200 gets "QSQLITE_BUSY_TIMEOUT=200;QSQLITE_OPEN_READONLY".
    db.setConnectOptions(options);
    EXPECT_TRUE(db.open()) << file.toStdString() << ": " << db.lastError().text().toStdString();
    return name;
}

::sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands out its handle as a QVariant holding a sqlite3*. The type name is checked
    // before the cast, so a closed connection or another driver yields null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<::sqlite3 *const *>(handle.constData());
}

// SQLite's built-in upper() and lower() change ASCII letters only, so the text goes through
// QString, which turns "ж" into "Ж". SQL NULL stays NULL and does not become an empty string.
void changeCase(sqlite3_context *context, int, sqlite3_value **argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    // The byte count is asked for after sqlite3_value_text(), since that call may convert the
    // value to UTF-8 and so change its length.
    const QString value = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    const QByteArray changed = (upper ? value.toUpper() : value.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy. The byte array is gone when this function
    // returns.
    sqlite3_result_text(context, changed.constData(), int(changed.size()), SQLITE_TRANSIENT);
}

void unicodeUpper(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    changeCase(context, argc, argv, true);
}

void unicodeLower(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    changeCase(context, argc, argv, false);
}

} // namespace

class SqliteRawConnection : public RawConnection
{
public:
    SqliteRawConnection(const QString &file, int busyTimeoutMs, bool readOnly)
        : m_name(openSqlite(file, busyTimeoutMs, readOnly))
    {
        // The false argument keeps Qt from opening the connection on lookup. If it did not open in
        // openSqlite(), the handle is null and no functions are registered.
        if (::sqlite3 *h = handleOf(QSqlDatabase::database(m_name, false))) {
            const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
            // Registering the built-in's name with the same argument count replaces it on this
            // connection only.
            sqlite3_create_function(h, "upper", 1, flags, nullptr, unicodeUpper, nullptr, nullptr);
            sqlite3_create_function(h, "lower", 1, flags, nullptr, unicodeLower, nullptr, nullptr);
        }
    }
    ~SqliteRawConnection() override { QSqlDatabase::removeDatabase(m_name); }

    // Prepares, binds by position, executes and copies out every row. The query is local, so it is
    // finished on return and holds no read lock between calls.
    SqlRows run(const QString &sql, const QVariantList &params) override
    {
        SqlRows rows;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.setForwardOnly(true);
        bool ran = q.prepare(sql);
        for (int i = 0; ran && i < params.size(); ++i)
            q.bindValue(i, params.at(i));
        // A failed prepare skips the binding and the execution, so lastError() below still
        // describes the first failure.
        ran = ran && q.exec();
        if (!ran) {
            rows.m_error = q.lastError().text();
            // SqlRows::ok() is true when the error text is empty, so a blank driver message needs
            // a replacement or the failure would pass for success.
            if (rows.m_error.trimmed().isEmpty())
                rows.m_error = QStringLiteral("the statement failed");
            return rows;
        }
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            rows.m_columns << record.fieldName(i);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < record.count(); ++i)
                row << q.value(i);
            rows.m_rows << row;
        }
        rows.m_affected = q.numRowsAffected();
        return rows;
    }

    bool inTransaction() const override
    {
        ::sqlite3 *h = handleOf(QSqlDatabase::database(m_name, false));
        // SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, so
        // autocommit being off means a transaction is open.
        return h && !sqlite3_get_autocommit(h);
    }

private:
    QString m_name;
};

class PostgresRawConnection : public RawConnection
{
public:
    PostgresRawConnection(const QString &conninfo, int busyTimeoutMs)
    {
        store::pg::Status opened = m_connection.open(conninfo, QStringLiteral("another program"));
        // A lock held by the store is waited for as long as a workstation waits, then the statement fails.
        if (opened.ok())
            opened = m_connection.command(QStringLiteral("SET lock_timeout = %1").arg(std::max(1, busyTimeoutMs)));
        EXPECT_TRUE(opened.ok()) << opened.message.toStdString();
        if (opened.ok())
            m_writer = std::make_unique<store::pg::ProcessWriter>(m_connection);
    }

    SqlRows run(const QString &sql, const QVariantList &params) override
    {
        SqlRows rows;
        // What the server refuses to prepare (transactions, definitions) goes as plain text.
        const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        // Chooses between query() and command(). "select 1" has the head SELECT and is queried,
        // "INSERT ... RETURNING id" is queried for its RETURNING, and "BEGIN" goes as a command.
        // Bound values force query(), as command() is given none.
        const bool returnsRows = !params.isEmpty() || head == QLatin1String("SELECT") || head == QLatin1String("WITH")
            || head == QLatin1String("VALUES") || sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
        store::pg::Rows result;
        const store::pg::Status status
            = returnsRows ? m_connection.query(sql, params, &result) : m_connection.command(sql);
        if (!status.ok()) {
            rows.m_error = status.message.isEmpty() ? QStringLiteral("the statement failed") : status.message;
            return rows;
        }
        // The program's sessions in this process learn of what it committed before their next move, as they
        // would on a file; the notifications of programs elsewhere are the engine's own tests'.
        if (m_writer && !m_connection.inTransaction())
            m_writer->committed();
        for (int c = 0; c < result.columns(); ++c)
            rows.m_columns << result.columnName(c);
        for (int r = 0; r < result.count(); ++r) {
            QVariantList row;
            for (int c = 0; c < result.columns(); ++c)
                row << result.value(r, c);
            rows.m_rows << row;
        }
        rows.m_affected = result.affected();
        return rows;
    }

    bool inTransaction() const override { return m_connection.inTransaction(); }

private:
    store::pg::Connection m_connection;
    // Declared after the connection it is built on, so it is destroyed first. Stays null when
    // opening failed.
    std::unique_ptr<store::pg::ProcessWriter> m_writer;
};

// The read-only flag matters to SQLite alone; the PostgreSQL path does not pass it on.
std::unique_ptr<RawConnection> rawConnection(
    const Engine &engine, const QString &where, int busyTimeoutMs, bool readOnly)
{
    switch (engine.kind) {
    case Engine::Kind::Sqlite:
        return std::make_unique<SqliteRawConnection>(where, busyTimeoutMs, readOnly);
    case Engine::Kind::Postgres:
        break;
    }
    // An engine of a server: its connection string names the database.
    return postgresConnection(where, busyTimeoutMs);
}

std::unique_ptr<RawConnection> postgresConnection(const QString &conninfo, int busyTimeoutMs)
{
    return std::make_unique<PostgresRawConnection>(conninfo, busyTimeoutMs);
}

namespace {

// The other program's connection of each Database that holds a transaction open, by the object and its file:
// an object made anew at the address of one gone, on another file, gets a connection of its own.
struct Kept
{
    QString path;
    std::unique_ptr<RawConnection> connection;
};

// Declared ahead because the listener below clears this map while kept() itself creates the
// listener.
std::map<const store::Database *, Kept> &kept();

// Forgets every connection when a test ends, so that none outlives the test's database.
class ForgetAtTestEnd : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override { kept().clear(); }
};

std::map<const store::Database *, Kept> &kept()
{
    // Runs once, at the first use: it appends the listener, which googletest then owns, and makes
    // the map. The map is never deleted, so no destructor closes connections during static
    // destruction.
    static std::map<const store::Database *, Kept> *connections = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetAtTestEnd);
        return new std::map<const store::Database *, Kept>;
    }();
    return *connections;
}

// Reuses the kept connection only if both the object's address and its path match. Otherwise the
// old connection closes before the new one opens.
RawConnection &connectionOf(const store::Database &db)
{
    Kept &k = kept()[&db];
    if (!k.connection || k.path != db.path()) {
        k.connection.reset();
        k.path = db.path();
        // A server's database is reached with the connection string its own connection was opened with.
        if (auto *server = dynamic_cast<store::pg::PgEngine *>(&db.engine()))
            k.connection = rawConnection(
                postgres(), server->connection().conninfo(), db.options().busyTimeoutMs, db.isReadOnly());
        else
            k.connection = rawConnection(sqlite(), db.path(), db.options().busyTimeoutMs, db.isReadOnly());
    }
    return *k.connection;
}

} // namespace

// The rows are already read whole, so they outlive the connection. After forgetConnection() the
// reference `connection` dangles and must not be used.
SqlRows tryRun(const store::Database &db, const QString &sql, const QVariantList &params)
{
    RawConnection &connection = connectionOf(db);
    SqlRows rows = connection.run(sql, params);
    // Nothing of another program stays open between its statements but a transaction it holds.
    if (!connection.inTransaction())
        forgetConnection(db);
    return rows;
}

SqlRows run(const store::Database &db, const QString &sql, const QVariantList &params)
{
    SqlRows rows = tryRun(db, sql, params);
    EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": " << rows.error().toStdString();
    return rows;
}

// A failed statement has already failed the test in run() and has no rows, so it returns an
// invalid value too.
QVariant scalar(const store::Database &db, const QString &sql, const QVariantList &params)
{
    SqlRows rows = run(db, sql, params);
    return rows.next() ? rows.value(0) : QVariant();
}

// The Database serves as a key and is not otherwise read. On SQLite, closing the connection rolls
// back a transaction still open on it.
void forgetConnection(const store::Database &db)
{
    kept().erase(&db);
}

void forgetConnections()
{
    kept().clear();
}

SqliteConnection::SqliteConnection(const QString &file, int busyTimeoutMs)
    : m_name(openSqlite(file, busyTimeoutMs, false))
{
}

// Copies obtained from db(), and queries made on them, must be gone by now, since Qt cannot
// cleanly remove a connection still in use.
SqliteConnection::~SqliteConnection()
{
    QSqlDatabase::removeDatabase(m_name);
}

// On another engine the test fails and an invalid QSqlDatabase comes back, so the caller goes on
// without a null dereference.
QSqlDatabase sessionSqlite(const store::DataSession &session)
{
    const auto *engine = dynamic_cast<const store::sqlite::SqliteEngine *>(&session.engine());
    EXPECT_TRUE(engine) << "the session is on SQLite";
    return engine ? engine->connection() : QSqlDatabase();
}

} // namespace support
