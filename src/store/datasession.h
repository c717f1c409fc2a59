// A private set of open tables: its own connection, cursors by alias, settings and transactions.
#pragma once

#include "store/changejournal.h"
#include "store/cursor.h"
#include "store/database.h"
#include "store/error.h"
#include "store/memorytable.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

struct SessionSettings
{
    // Unmodified rows are checked against the database at most this often while walking with skip();
    // every other move and refresh() checks at once.
    int refreshIntervalMs = 100;
};

struct PivotOptions
{
    enum class RowOrder
    {
        Ascending,
        FirstAppearance
    };
    RowOrder rowOrder = RowOrder::Ascending;
    // Name of the column of one distinct column value; by default the value's text.
    std::function<QString(const QVariant &)> columnName;
    // Combines a second value that falls into an already filled cell; by default the first is kept.
    std::function<QVariant(const QVariant &existing, const QVariant &incoming)> combine;
    // Value of a cell that no input row fills; by default the blank value of the data field's type.
    std::optional<QVariant> missing;
};

// How a transaction takes a commit inside it that fails. Nested: the commit alone is undone, through a
// savepoint, and the transaction goes on. Whole: the failure rolls the whole transaction back at once, so that
// no commit inside needs a savepoint; nothing more is written until the caller rolls back. A Whole transaction
// gives codes only before its first write (a rollback must keep them given under its lock); Whole counts only
// for the outermost level.
enum class TransactionMode
{
    Nested,
    Whole
};

class DataSession
{
public:
    explicit DataSession(Database &database, const QString &name = {});
    ~DataSession(); // reverts what is pending, drops the work tables, closes the connection
    DataSession(const DataSession &) = delete;
    DataSession &operator=(const DataSession &) = delete;

    Database &database() const { return m_database; }
    Engine &engine() const { return *m_engine; }
    // The journal of the changes this session commits to stored tables.
    ChangeJournal &changeJournal();
    SessionSettings &settings() { return m_settings; }
    const SessionSettings &settings() const { return m_settings; }

    // Opens a database table under an alias (its name by default) and makes it current.
    Cursor &open(const QString &table, const QString &alias = {});
    // Opens a ranged cursor: only the rows of the range of one of the table's indexes are ever read.
    Cursor &open(const QString &table, const StoredRange &range, const QString &alias = {});
    // Runs SQL over stored data (parameters are bound, never spliced) into a work cursor under the alias,
    // replacing one of that name. Column types come from `columns` by name, else from the values. A work
    // table of the session that the statement names is copied to the engine for it, its rows as committed.
    Cursor &query(
        const QString &alias, const QString &sql, const QVariantList &params = {}, const QList<FieldDef> &columns = {});
    // A work table with the given fields, replacing one of that name, holding `rows` (values in the fields'
    // types, one a field, in their order) in their order; empty without them.
    Cursor &createWorkTable(const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows = {});
    // Turns the input's visible rows into a work table with one column per distinct column value.
    // Field numbers count from 1. The output becomes the current table.
    Cursor &pivot(const QString &inputAlias, const QString &outputAlias, int rowField, int columnField, int dataField,
        const PivotOptions &options = {});

    bool isOpen(const QString &alias) const;
    Cursor &cursor(const QString &alias) const; // throws AliasNotFound
    Cursor &current() const; // throws when nothing is open
    QString currentAlias() const { return m_current; }
    void select(const QString &alias);
    void close(const QString &alias); // reverts its pending rows; drops a work table
    QStringList aliases() const; // in the order of opening
    std::vector<Cursor *> cursors() const;

    // Relation: moving the parent sets the child's key range on its tag to parentKey(parent row).
    void setRelation(const QString &parentAlias, RowKey parentKey, const QString &childAlias, const QString &childTag);
    void clearRelations(const QString &parentAlias);

    // Transactions on the session's connection; they nest.
    Result begin(TransactionMode mode = TransactionMode::Nested);
    Result end();
    void rollback();
    int transactionLevel() const { return m_level; }

    // The table's version. While the session holds the write lock it is read once and then known: nobody
    // else commits meanwhile, and the session's own commits tell it theirs.
    qint64 tableVersion(const QString &table) const;

    // Assigns the next code of a register table, unique across workstations and never reused.
    qint64 nextCode(const QString &table);

private:
    friend class Cursor;
    friend class TableReader; // asks for the counts of commits seen
    friend class RowBuffer; // commits under the session's lock and its kind of transaction
    struct Relation
    {
        Cursor *parent;
        RowKey key;
        Cursor *child;
        QString childTag;
    };
    struct Journal
    {
        int level;
        Cursor *cursor;
        QVector<Cursor::Row> saved;
    };

    Cursor &adopt(std::unique_ptr<Cursor> cursor);
    Cursor &openCursor(const QString &table, const std::optional<StoredRange> &range, const QString &alias);
    void checkWorkAlias(const QString &alias) const;
    void publishWorkTables(const QString &statement);
    void journal(Cursor *cursor, const QVector<Cursor::Row> &saved);
    bool restoreCodeCounters(); // inside the transaction still open

    // The write lock of a commit of its own, outside any transaction.
    void ownWriteBegins()
    {
        m_ownWrite = true;
        m_versions.clear();
    }
    void ownWriteEnds();
    bool holdsLock() const { return m_ownWrite || (m_level > 0 && !m_failed); }
    void noteVersion(const QString &table, qint64 version) const;
    void forgetVersions() const { m_versions.clear(); }
    // A commit inside a Whole transaction: no savepoint, its failure ends the transaction.
    bool commitsWhole() const { return m_level > 0 && m_whole; }
    void wholeFailed(); // the engine's transaction has been rolled back
    static Result failedWhole(); // what a write gives after that

    void parentMoved(Cursor *parent);
    qint64 foreignChanges(bool throttled);
    qint64 localCommits(const QString &table) const { return m_localCommits.value(table.toLower()); }
    void noteLocalCommit(const QString &table) { ++m_localCommits[table.toLower()]; }

    Database &m_database;
    std::unique_ptr<Engine> m_engine;
    // Before the cursors: the work tables in memory note their undo here until they are gone.
    MemoryUndo m_workUndo;
    std::vector<qsizetype> m_undoMarks; // by transaction level, from the outermost
    QSet<QString> m_published; // work tables copied to the engine for a query, by lower-case alias
    std::unique_ptr<ChangeJournal> m_changeJournal;
    SessionSettings m_settings;
    std::vector<std::unique_ptr<Cursor>> m_cursors;
    QString m_current;
    std::vector<Relation> m_relations;
    int m_level = 0;
    bool m_whole = false; // the outermost level is a Whole transaction
    bool m_wholeSavepoint = false; // ... and took its savepoint for the codes given in it
    bool m_wroteWhole = false; // ... and has written
    bool m_failed = false; // a commit failed inside a Whole transaction: rolled back, waiting for rollback()
    bool m_ownWrite = false;
    mutable QHash<QString, qint64> m_versions; // versions read or written under the lock, by lower-case name
    std::vector<Journal> m_journal;
    qint64 m_dataVersion = -1;
    qint64 m_foreign = 0;
    QElapsedTimer m_lastCheck;
    QHash<QString, qint64> m_localCommits;
    QHash<QString, qint64> m_transactionCodes; // per register table: the counter after codes given in a transaction
};

// Opens an engine connection on the database's storage, configured like every other.
std::unique_ptr<Engine> openEngine(const Database &database, const QString &purpose);

// Guard that rolls a transaction back unless end() was called.
class Transaction
{
public:
    explicit Transaction(DataSession &session, TransactionMode mode = TransactionMode::Nested);
    ~Transaction();
    Result result() const { return m_begun; }
    Result end();
    void rollback();

private:
    DataSession &m_session;
    Result m_begun;
    bool m_open;
};

} // namespace store
