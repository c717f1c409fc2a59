// The database file, opened shared by several workstations, and its catalog of table definitions.
#pragma once

#include "store/engine.h"
#include "store/error.h"
#include "store/schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace store {

class Database;

struct DatabaseOptions
{
    // How long a lock held by another user is waited for before it counts as "in use".
    int busyTimeoutMs = 1500;
    // How long one try of the opening waits for a lock inside the engine. Short, so that between two tries the
    // program's windows are repainted and the user may give up the wait.
    int openTryMs = 50;
    // How long opening tries again while another program holds the whole file, before it gives up.
    int openWaitMs = 15000;
    // Told after each try that found the file held: how long it has waited so far and how long it will wait.
    std::function<void(int waitedMs, int boundMs)> waiting;
    // Asked after each such try: true ends the opening with OpeningCancelled, nothing written.
    std::function<bool()> cancelled;
    // Run on a new file before it takes its place under its own name (the tables defined, say), so that a first
    // start that fails half-way leaves no empty or half-made file behind.
    std::function<void(Database &)> prepareNew;
};

class Database
{
public:
    // Opens (creating when missing) the SQLite file with a rollback journal and synchronous=FULL.
    // A file that another program holds is tried again for options.openWaitMs, then fails with FileInUse.
    // A file that cannot be written, or that the integrity check finds damaged, opens read-only.
    // Every store::Error it throws carries a message for the user (the technical reason in its detail), and
    // nothing has been written then: a file that is no database, or that cannot be made, keeps its bytes or
    // is not left behind.
    explicit Database(const QString &path, DatabaseOptions options = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }
    const DatabaseOptions &options() const { return m_options; }

    // Nothing is written into a read-only database: the file or its folder cannot be written, or the file is
    // damaged. The reason is the message for the user; empty when the database is writable.
    bool isReadOnly() const { return !m_readOnlyReason.isEmpty(); }
    const QString &readOnlyReason() const { return m_readOnlyReason; }

    // Creates the table when missing; adds fields that an older file lacks; creates missing indexes (a unique
    // one that the stored rows repeat a value of is made as a plain one until they no longer do).
    // The definition joins the catalog that sessions use to type the table's values.
    void defineTable(const TableDef &table);
    const TableDef *table(const QString &name) const; // case-insensitive; nullptr when unknown
    QStringList tableNames() const;

    // Index tags of a table: every cursor opened on the table carries them.
    void defineTag(const QString &table, Tag tag);
    QList<Tag> tags(const QString &table) const;

    // A new connection on the file, configured like every other; each session has its own.
    QSqlDatabase openConnection(const QString &purpose) const;

    // A connection of the database's own, for catalog work and simple reads outside any session.
    QSqlDatabase connection() const;
    // The engine over that connection, for queries outside any session.
    Engine &engine() const;

private:
    // One try of the opening; throws store::Error, with RecordInUse while another program holds the file.
    void open();
    // Makes the missing file under a name of its own, prepared, and then puts it in its place.
    void makeFile();
    // The error of a failed opening as the user is told it.
    Error told(const Error &error) const;
    QSqlDatabase newConnection(const QString &purpose, int busyTimeoutMs) const;
    // Sets the file's journal mode to DELETE; false when another program keeps it in WAL mode.
    bool leaveWal(QSqlDatabase &db);
    // The first problem the quick integrity check finds; empty when there is none.
    static QString damage(QSqlDatabase &db);
    static void createIndex(const QSqlDatabase &db, const QString &table, const IndexDef &index);

    QString m_path;
    QString m_readOnlyReason;
    bool m_heldInWal = false;
    DatabaseOptions m_options;
    QString m_connectionName;
    QHash<QString, TableDef> m_tables;
    QHash<QString, QList<Tag>> m_tags;
    mutable std::unique_ptr<Engine> m_engine;
};

} // namespace store
