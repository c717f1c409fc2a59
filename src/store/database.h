// The opened database, shared by several workstations: its storage on one engine, the catalog of table
// definitions and their tags.
#pragma once

#include "store/engine.h"
#include "store/error.h"
#include "store/schema.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace store {

class Database;

// The day's copy of a database file: `folder` keeps it under the day's name, with those of the last `kept` days.
struct DailyCopy
{
    QString folder;
    QDate today;
    int kept = 14;
};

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
    // A file larger than this is checked for damage whole only after the opening, in the background, on a copy
    // taken in short steps (the opening checks the schema it reads): the start then costs the same at any size,
    // and nobody's commit waits long for the check. A smaller one is checked whole before the opening ends.
    qint64 checkWholeAtOpeningBytes = 8 * 1024 * 1024;
    // When set, a file that is written gets the day's copy after the opening, in the background, unless the
    // folder has it already; a copy found damaged never takes the day's name. The check of a large file is then
    // the check of that copy: a day's copy made earlier stands for the day.
    std::optional<DailyCopy> dailyCopy;
    // Told, in the thread that opened the database, when the check after the opening or the day's copy has
    // ended: the reason the database is read-only from then on when the copy found damage, empty otherwise.
    std::function<void(const QString &readOnlyReason)> checked;
    // Told, in the thread that opened the database, when the day's copy could not be made for another reason
    // than damage (no folder, no room): why, in the user's words.
    std::function<void(const Result &failed)> copyFailed;
    // Told before each step that brings a file of an older build up to date (a field added, an index made, the
    // change log installed), with what the step does as the user is told it. Each is done once: the next start
    // finds it made.
    std::function<void(const QString &step)> widening;
    // Told now and then while one such step runs (an index of millions of rows takes seconds), from inside the
    // engine: a progress window may be repainted there, but nothing may use the database.
    std::function<void()> wideningGoesOn;
    // False: the steps sort on one thread in memory as every other statement does, several times slower on a
    // large file (for benchmarks that compare).
    bool quickWidening = true;
};

// The opened database: its storage on one engine, the catalog of table definitions and their tags.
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
    // The database on a storage already opened (on any engine); `location` names it for the user, as path()
    // gives it. options.prepareNew is not run: the storage has made what it had to.
    Database(std::unique_ptr<Storage> storage, const QString &location, DatabaseOptions options = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }
    const DatabaseOptions &options() const { return m_options; }

    // Nothing is written into a read-only database: the file or its folder cannot be written, the file is
    // damaged, or the login may not write. The reason is the message for the user; empty when writable.
    bool isReadOnly() const { return !readOnlyReason().isEmpty(); }
    QString readOnlyReason() const { return m_storage->readOnlyReason(); }

    // Creates the table when missing; adds fields that an older file lacks; creates missing indexes (a unique
    // one that the stored rows repeat a value of is made as a plain one until they no longer do).
    // The definition joins the catalog that sessions use to type the table's values.
    void defineTable(const TableDef &table);
    // The same for several tables, all that they lack made in one transaction where the engine allows: a file of
    // an older build is brought up to date whole, or, cut by a failure or a kill, left as it was.
    void defineTables(const QList<TableDef> &tables);
    const TableDef *table(const QString &name) const; // case-insensitive; nullptr when unknown
    QStringList tableNames() const;

    // Index tags of a table: every cursor opened on the table carries them.
    void defineTag(const QString &table, Tag tag);
    QList<Tag> tags(const QString &table) const;

    // The storage the database lives on: the connections of the sessions come from it.
    Storage &storage() const { return *m_storage; }
    // The engine over the storage's own connection, for queries outside any session.
    Engine &engine() const { return m_storage->engine(); }

private:
    void defineBookkeeping(); // the store's own tables, beside the program's
    QString m_path;
    DatabaseOptions m_options;
    std::unique_ptr<Storage> m_storage;
    QHash<QString, TableDef> m_tables;
    QHash<QString, QList<Tag>> m_tags;
};

} // namespace store
