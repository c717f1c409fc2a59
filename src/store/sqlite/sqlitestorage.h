// The SQLite file opened as the store's storage: the opening and its waits, the read-only reasons, the tables
// made and brought up to date, and the connections of the sessions.
#pragma once

#include "store/database.h"
#include "store/engine.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace store::sqlite {

class SqliteEngine;

class SqliteStorage final : public Storage
{
public:
    // Opens (creating when missing) the file with a rollback journal and synchronous=FULL. A file that another
    // program holds is tried again for options.openWaitMs, then fails with FileInUse. A file that cannot be
    // written, or that the integrity check finds damaged, opens read-only. A missing file is made under a name
    // of its own, given to options.prepareNew as a Database, and only then put in its place.
    // Every store::Error it throws carries a message for the user (the technical reason in its detail), and
    // nothing has been written then: a file that is no database, or that cannot be made, keeps its bytes or
    // is not left behind.
    SqliteStorage(const QString &path, const DatabaseOptions &options);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage &) = delete;
    SqliteStorage &operator=(const SqliteStorage &) = delete;

    QString readOnlyReason() const override { return m_readOnlyReason; }
    void defineTable(const TableDef &table) override;
    Engine &engine() override;
    std::unique_ptr<Engine> connect(const QString &purpose) override;

    // The Qt connections, for what has not moved behind the engine yet.
    QSqlDatabase connection() const;
    QSqlDatabase openConnection(const QString &purpose) const;

private:
    struct Made
    {
    };
    // The file made under a name of its own: opened once, without waiting for other programs.
    SqliteStorage(const QString &path, const DatabaseOptions &options, Made);

    // One try of the opening; throws store::Error, with RecordInUse while another program holds the file.
    void open();
    // Makes the missing file under a name of its own, prepared, and then puts it in its place.
    void makeFile(const DatabaseOptions &options);
    void closeOwn();
    // The error of a failed opening as the user is told it.
    Error told(const Error &error) const;
    QSqlDatabase newConnection(const QString &purpose, int busyTimeoutMs) const;
    // Sets the file's journal mode to DELETE; false when another program keeps it in WAL mode.
    static bool leaveWal(QSqlDatabase &db);
    // The first problem the quick integrity check finds; empty when there is none.
    static QString damage(QSqlDatabase &db);
    static void createIndex(const QSqlDatabase &db, const QString &table, const IndexDef &index);

    QString m_path;
    int m_busyTimeoutMs;
    int m_openTryMs;
    QString m_readOnlyReason;
    bool m_heldInWal = false;
    QString m_connectionName;
    std::unique_ptr<SqliteEngine> m_engine; // over the storage's own connection, made on first use
};

} // namespace store::sqlite
