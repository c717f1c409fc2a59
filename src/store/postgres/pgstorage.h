// A database on a PostgreSQL server, opened: the login's right to write, the store's tables in the server's
// terms, and the connections of the sessions.
#pragma once

#include "store/database.h"
#include "store/engine.h"
#include "store/postgres/pgengine.h"

#include <QString>

#include <functional>
#include <memory>

namespace store::pg {

// Who connects where. The user and the password are what a login dialog gave (both empty: the connection
// string's user, and ~/.pgpass or no password); the password stays in memory only, for the sessions'
// connections of this run, and is never written anywhere.
struct ServerLogin
{
    QString conninfo;
    QString applicationName; // the workstation in the server's list of sessions; workstationName() when empty
    QString user;
    QString password;
    // False: nothing is created on the server, not even the store's own tables; a schema that lacks them is
    // for the caller to refuse.
    bool makesSchema = true;
};

// "user@host" of this workstation.
QString workstationName();

// Why a server database could not be opened.
struct OpenFailure
{
    Result result; // ServerNotReached, ServerLoginRefused or the server's own failure, with its text
    // The server asked for a password that nobody gave: ask the user (framework::LoginDialog) and open again
    // with it.
    bool needsPassword = false;
};

class PgStorage final : public Storage
{
public:
    // Connects and, when the login may write, makes the store's own tables (counters, change log) when
    // missing. Null with `failure` filled when the server cannot be reached or refuses the login.
    static std::unique_ptr<PgStorage> open(
        const ServerLogin &login, const DatabaseOptions &options, OpenFailure *failure);
    ~PgStorage() override;
    PgStorage(const PgStorage &) = delete;
    PgStorage &operator=(const PgStorage &) = delete;

    // Not empty when the login has no right to write the store's tables, or the server only reads (a standby).
    QString readOnlyReason() const override { return m_readOnlyReason; }
    void defineTable(const TableDef &table) override;
    Engine &engine() override;
    std::unique_ptr<Engine> connect(const QString &purpose) override;
    // Old entries of the journal into the table of their year, by the server's function (pgjournalmove.h).
    Result moveJournal(const QString &before, int rows, int *moved) override;

    const ServerLogin &login() const { return m_login; }

private:
    PgStorage(ServerLogin login, DatabaseOptions options);
    // Opens and configures a connection like every other: the busy wait as lock_timeout, the change log's
    // channel listened to, nothing written when read-only.
    std::unique_ptr<Connection> newConnection(Status *failure, bool *needsPassword = nullptr) const;
    // An engine that opens its connection again, as this storage opened it, once the server is back.
    std::unique_ptr<PgEngine> newEngine(std::unique_ptr<Connection> db) const;
    PgEngine::Reopen reopening() const;
    // Runs DDL in one transaction under the writers' lock, so that workstations starting together do not
    // make a table twice.
    void underWritersLock(const std::function<void(Connection &)> &work);

    ServerLogin m_login;
    DatabaseOptions m_options;
    QString m_readOnlyReason;
    std::unique_ptr<PgEngine> m_engine;
};

} // namespace store::pg
