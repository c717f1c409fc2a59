// A database for one test on one engine and other workstations opening the same database.
#include "support/testdatabase.h"

#include "store/serverdatabase.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

namespace support {

namespace {

// A fresh database on the tests' server for a test database on a server engine; empty on SQLite.
QString serverDatabase(const Engine &engine)
{
    if (engine.kind != Engine::Kind::Postgres)
        return {};
    PgServer &server = PgServer::shared();
    if (!server.running())
        throw store::Error(
            store::ServerNotReached, QStringLiteral("the tests' PostgreSQL server did not start: ") + server.failure());
    QString why;
    const QString name = server.freshDatabase(&why);
    if (name.isEmpty())
        throw store::Error(store::ServerNotReached, why);
    return server.conninfo(name);
}

} // namespace

TestDatabase::TestDatabase(const QString &path, Definitions define, int busyTimeoutMs)
    : TestDatabase(sqlite(), path, std::move(define), busyTimeoutMs)
{
}

// open() already reads m_engine, m_path, m_conninfo and m_define while m_db is being initialised,
// and members are initialised in the order the class declares them. m_db must therefore stay the
// last one declared.
TestDatabase::TestDatabase(const Engine &engine, const QString &path, Definitions define, int busyTimeoutMs)
    : m_engine(engine),
      m_path(path),
      m_conninfo(serverDatabase(engine)),
      m_define(std::move(define)),
      m_busyTimeoutMs(busyTimeoutMs),
      m_db(open(busyTimeoutMs))
{
}

store::Database *TestDatabase::open(int busyTimeoutMs) const
{
    store::DatabaseOptions options;
    options.busyTimeoutMs = busyTimeoutMs;
    std::unique_ptr<store::Database> db;
    switch (m_engine.kind) {
    case Engine::Kind::Sqlite:
        db = std::make_unique<store::Database>(m_path, options);
        break;
    case Engine::Kind::Postgres: {
        // The test makes its tables as the administrator's --create-schema does.
        store::ServerOpening opening;
        opening.conninfo = m_conninfo;
        opening.makeSchema = true;
        db = store::openServerDatabase(opening, options);
        break;
    }
    }
    // Runs on every open, so for each further workstation the definitions meet tables that the
    // first one has already made. An empty function is skipped because calling it would throw.
    if (m_define)
        m_define(*db);
    // Ownership passes to the caller, which puts the pointer into a unique_ptr at once. Until this
    // line db holds it, so definitions that throw leak nothing.
    return db.release();
}

TestDatabase::~TestDatabase()
{
    close();
}

void TestDatabase::close()
{
    // forgetConnection() needs the Database alive, so it comes before the reset. A second call,
    // such as the destructor's after an explicit close(), finds m_db null and does nothing.
    if (m_db)
        forgetConnection(*m_db);
    m_db.reset();
}

std::unique_ptr<store::Database> TestDatabase::otherWorkstation() const
{
    return otherWorkstation(m_busyTimeoutMs);
}

std::unique_ptr<store::Database> TestDatabase::otherWorkstation(int busyTimeoutMs) const
{
    return std::unique_ptr<store::Database>(open(busyTimeoutMs));
}

QStringList TestDatabase::workstationArguments() const
{
    if (m_engine.kind == Engine::Kind::Postgres)
        return {QStringLiteral("--server"), m_conninfo};
    return {m_path};
}

std::unique_ptr<store::Database> openWorkstation(QStringList &arguments, store::DatabaseOptions options)
{
    // Takes off what workstationArguments() put in front: {"--server", conninfo, "x"} and {path,
    // "x"} both leave {"x"}. value() gives an empty string for a missing argument. No Definitions
    // are run on the database returned here.
    if (arguments.value(0) == QLatin1String("--server")) {
        store::ServerOpening opening;
        opening.conninfo = arguments.value(1);
        arguments.remove(0, 2);
        return store::openServerDatabase(opening, std::move(options));
    }
    auto db = std::make_unique<store::Database>(arguments.value(0), std::move(options));
    arguments.remove(0, 1);
    return db;
}

SqlRows TestDatabase::run(const QString &sql, const QVariantList &params) const
{
    return support::run(*m_db, sql, params);
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &params) const
{
    return support::scalar(*m_db, sql, params);
}

} // namespace support
