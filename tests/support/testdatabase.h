// A database for one test on one engine, defined by the test, and other workstations opening the same database.
#pragma once

#include "store/database.h"
#include "support/engines.h"
#include "support/rawsql.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace support {

// Defines the tables of a database; run for every workstation that opens the file.
using Definitions = std::function<void(store::Database &)>;

// Opens (creating) the database of the test with the given definitions: on SQLite the file at `path`; another
// engine makes a database of its own for the test, named after the path. A short busy timeout keeps the tests
// of locks held by another workstation quick.
class TestDatabase
{
public:
    TestDatabase(const QString &path, Definitions define, int busyTimeoutMs = 200); // on SQLite
    TestDatabase(const Engine &engine, const QString &path, Definitions define, int busyTimeoutMs = 200);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    store::Database &operator*() const { return *m_db; }
    store::Database *operator->() const { return m_db.get(); }
    store::Database *get() const { return m_db.get(); }

    const Engine &engine() const { return m_engine; }
    // On a server, the connection string of the test's own database there (for a child process); empty on SQLite.
    const QString &conninfo() const { return m_conninfo; }
    // The SQL of another program where the engine's differs from the others'.
    const EngineSql &sql() const { return sqlOf(m_engine); }

    // Closes the file, as a workstation that ends its run does; nothing of it stays open.
    void close();

    // Another workstation: a Database of its own on the same file, with the same definitions; the second
    // waits for a lock held elsewhere for its own time.
    std::unique_ptr<store::Database> otherWorkstation() const;
    std::unique_ptr<store::Database> otherWorkstation(int busyTimeoutMs) const;

    // How a program of the tests in a process of its own names this database on its command line: the file's
    // path, or on a server "--server" and the connection string. openWorkstation() opens it there.
    QStringList workstationArguments() const;

    // Runs SQL with bound parameters as another program would, on a connection of its own to the database (see
    // support::run()); a statement that fails fails the test.
    SqlRows run(const QString &sql, const QVariantList &params = {}) const;
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;

private:
    store::Database *open(int busyTimeoutMs) const;

    Engine m_engine;
    QString m_path;
    QString m_conninfo; // on a server: the test's own database there
    Definitions m_define;
    int m_busyTimeoutMs;
    std::unique_ptr<store::Database> m_db;
};

// In a process of its own: opens the database that the front of `arguments` names (see
// TestDatabase::workstationArguments()) and takes those arguments off.
std::unique_ptr<store::Database> openWorkstation(QStringList &arguments, store::DatabaseOptions options = {});

} // namespace support
