// A PostgreSQL server of the test binary's own: made in a temporary folder at the first test that asks for it,
// reached only through a Unix socket in that folder, stopped when the binary ends. Each test gets a database of
// its own. Run as root (as CI does), the server runs as the `postgres` user, since the server refuses root.
#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace support {

class PgServer
{
public:
    // The binary's server, started at the first call. When it cannot start, running() is false and
    // failure() says why; later calls do not try again.
    static PgServer &shared();

    bool running() const { return m_running; }
    const QString &failure() const { return m_failure; }
    // The folder of the server's socket; its data and its log lie below it.
    const QString &folder() const { return m_folder; }
    // The connection string of a database on this server (the server's superuser, no password).
    QString conninfo(const QString &database) const;
    // The role that the server asks for a password (scram-sha-256); the others it trusts. The role itself is
    // made by the test that needs it.
    static QString passwordUser();
    // A new empty database; its name, or empty with `why` set when it could not be made.
    QString freshDatabase(QString *why);

    // Kills the server as a power cut would (pg_ctl stop -m immediate), keeping its data; start() brings it back
    // with what it had committed. For tests of a server lost in the middle of work.
    bool crash(QString *why);
    bool restart(QString *why);

    // Stops the server (pg_ctl stop -m immediate) and removes its folder; called when the tests end.
    void stop();

    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

private:
    PgServer();
    void start();
    void watchForTheEnd();

    bool m_running = false;
    QString m_failure;
    QString m_folder;
    int m_made = 0;
    int m_watch = -1; // the only writer of the watcher's pipe
};

// A test on a fresh database of the binary's server. The test fails (never skips) when the server did not start.
class PgServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    // The connection string of the test's database.
    const QString &conninfo() const { return m_conninfo; }
    const QString &databaseName() const { return m_database; }

private:
    QString m_database;
    QString m_conninfo;
};

} // namespace support
