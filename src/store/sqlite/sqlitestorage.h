// The SQLite file opened as the store's storage: the opening and its waits, the read-only reasons, the tables
// made and brought up to date, and the connections of the sessions.
#pragma once

#include "store/database.h"
#include "store/engine.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace store::sqlite {

class LateCheck;
class SqliteEngine;

class SqliteStorage final : public Storage
{
public:
    // Opens (creating when missing) the file with a rollback journal and synchronous=FULL. A file that another
    // program holds is tried again for options.openWaitMs, then fails with FileInUse. A file that cannot be
    // written, or that the integrity check finds damaged, opens read-only; a large file is checked whole after
    // the opening on a copy (see DatabaseOptions::checkWholeAtOpeningBytes and dailyCopy), and turns read-only
    // when that check finds damage: from then on no connection of the storage commits. A missing file is made under a
    // name of its own, given to options.prepareNew as a Database, and only then put in its place. Every store::Error it
    // throws carries a message for the user (the technical reason in its detail), and nothing has been written then: a
    // file that is no database, or that cannot be made, keeps its bytes or is not left behind.
    SqliteStorage(const QString &path, const DatabaseOptions &options);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage &) = delete;
    SqliteStorage &operator=(const SqliteStorage &) = delete;

    QString readOnlyReason() const override;
    void defineTable(const TableDef &table) override;
    // What the tables lack is made in one transaction: an older file is brought up to date whole or not at all.
    void defineTables(const QList<TableDef> &tables) override;
    Engine &engine() override;
    std::unique_ptr<Engine> connect(const QString &purpose) override;
    // Old entries of the journal into the file of their year beside this one, attached for the step: SQLite
    // commits a transaction over both files whole, through a journal of the two.
    Result moveJournal(const QString &before, int rows, int *moved) override;
    // The connection the journal's steps run on, made at the first one.
    QSqlDatabase journalConnection();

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
    // The first problem the quick integrity check finds, of the whole file or of one table; empty when there is
    // none.
    static QString damage(QSqlDatabase &db, const QString &table = {});
    // The read-only reason of a file found damaged.
    QString damagedReason(const QString &problem) const;
    // Starts the check of the whole file after the opening, on the day's copy when the options name one.
    void startLateCheck(const DatabaseOptions &options);
    // In the opening's thread: the check after the opening, or the day's copy, has ended.
    void lateCheckEnded(const Result &copied);

    QString m_path;
    int m_busyTimeoutMs;
    int m_openTryMs;
    QString m_readOnlyReason;
    qint64 m_checkWholeBytes;
    bool m_checkLater = false;
    bool m_heldInWal = false;
    std::unique_ptr<QObject> m_teller; // in the opening's thread: the late check's end is told there
    std::function<void(const QString &)> m_checked;
    std::function<void(const Result &)> m_copyFailed;
    std::function<void(const QString &)> m_widening;
    std::function<void()> m_wideningGoesOn;
    bool m_quickWidening = true;
    mutable std::mutex m_lateMutex;
    QString m_lateReason; // found by the check after the opening
    mutable QStringList m_made; // the connections guarded by the late check
    std::unique_ptr<LateCheck> m_check; // stopped before anything it guards goes
    QString m_connectionName;
    std::unique_ptr<SqliteEngine> m_engine; // over the storage's own connection, made on first use
    std::unique_ptr<Engine> m_journalMover; // the connection of the journal's steps, made at the first one
};

} // namespace store::sqlite
