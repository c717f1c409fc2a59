// The storage engine under the store: everything that depends on one engine's SQL, handles and error codes
// sits behind these two interfaces, so that a second engine stands beside the first one without touching
// buffering, conflicts or the commit's stages.
//
// Rooms of the store:
//   engine.h            this interface: the opened database on one engine (its tables, read-only or not, new
//                       connections), one engine connection (transactions, savepoints, the write lock,
//                       change versions, codes) and one table on it (read, fetch, insert, update, delete)
//   enginefactory.cpp   the one place that names an engine: the SQLite file opened as a Database
//   sqlite/             the SQLite engine: sqlitestorage.* (the file opened, made, waited for, read-only or
//                       damaged; tables made and brought up to date; connections configured alike),
//                       sqliteengine.* (connection, tables, kept statements, the decoder of stored values, work
//                       tables), changelog.* (the change log's triggers and reads), sql.* (quoting, running
//                       statements, error mapping, kept statements of queries)
//   databasefile.*      what lies at the file's path before the engine opens it, and the messages of a failed
//                       opening
//   database.*          the opened database on its storage, whatever the engine, and the catalog of table
//                       definitions and tags
//   datasession.*       a session: cursors by alias, work tables (filled from rows too), relations,
//                       transactions, codes
//   sqlvalues.cpp       a work table from rows of values the program holds
//   memorytable.*       the session's work tables, held in memory whatever the engine, and their undo
//   cursor.*            one open table, the public face of the three rooms below it, which it owns and
//                       runs in turn: fields and values of the current row; its moves (cursorlist.cpp), its
//                       buffer's face and the commit noted with the session (cursorbuffer.cpp), rows deleted
//                       here and not committed yet (cursordeletion.cpp), its reading (cursorread.cpp);
//                       cursortypes.h the plain types of the face that the rooms share
//   tablereader.*       the reading: the table on the engine, read whole or as a range of an index, rows
//                       fetched by identity, the versions seen and what changed since
//   rowbuffer.*         the row buffer: rows with their stored and pending values, the pending rows, append,
//                       delete, revert, re-read rows merged with pending ones; rowbuffercommit.cpp its staged
//                       commit (deletions, updates, insertions) with the conflict comparison
//   rowset.*            the row set: visible rows, the pointer, order, filters, tags, key ranges
//   changejournal.*     the journal of changes: who changed which row of a stored table, when, and each
//                       field's value before and after, written by the commit inside its own transaction;
//                       workstation.* names the writer on an engine without logins; journalarchive.* the
//                       journal's bound, old entries moved to a store of their year (sqlite/journalmove.cpp,
//                       postgres/pgjournalmove.*)
//   schema.*, error.*   table definitions and stored forms; result numbers and messages
#pragma once

#include "store/error.h"
#include "store/schema.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace store {

// A row's identity, handed out by the engine when the row is inserted and never given to another row of the
// table while this one is stored; 0 names no row. Identities grow with insertion: reading in identity order
// is reading in order of storage.
using RowId = qint64;

// A range of an index in stored values: the rows whose `fields` equal `equal` and, when `bounded` is a field,
// whose value of it lies from `from` (included) to `to` (excluded); an empty bound is open.
struct StoredBounds
{
    QVector<int> fields;
    QVariantList equal;
    int bounded = -1;
    QVariant from, to;
};

// A read of stored rows in identity order. Values come decoded by the field's type, through the one decoder
// of stored forms: a form that reads as no value of the type reads as empty and gives its stored text.
class StoredRows
{
public:
    virtual ~StoredRows() = default;
    virtual bool next() = 0; // throws store::Error when the engine fails
    virtual RowId identity() const = 0;
    // `unreadable`, when given, receives the stored text of a value that reads as none.
    virtual QVariant value(int field, QString *unreadable) = 0;
};

// One table of the file (or one work table of the session) on one engine connection. Statements are kept
// prepared for the table's life: a commit of one row costs no parse.
class TableStore
{
public:
    virtual ~TableStore() = default;
    // The whole table, or the rows of one range of an index.
    virtual std::unique_ptr<StoredRows> read(const StoredBounds *bounds) = 0;
    // One row by identity; false when it is not stored. Values as read() gives them; `unreadable` by field.
    virtual bool fetch(RowId id, QVector<QVariant> &values, QHash<int, QString> *unreadable) = 0;
    // Stores a row (every field, in stored forms) and gives its new identity.
    virtual Result insert(const QVariantList &stored, RowId *id) = 0;
    // Writes the fields marked '1' in `written` (one byte per field) with `stored`, in field order.
    virtual Result update(RowId id, const QByteArray &written, const QVariantList &stored) = 0;
    virtual Result remove(RowId id) = 0;
    // Stores rows (every field of each, in stored forms) in the order given, in as few statements as the engine
    // allows; their identities follow one another. A refused row fails the call.
    virtual Result insertMany(const QVector<QVariantList> &rows)
    {
        for (const QVariantList &row : rows) {
            RowId id = 0;
            if (Result r = insert(row, &id); !r)
                return r;
        }
        return Result::success();
    }

    // Stores rows of another database under the identities they have there (a copy between databases keeps
    // them), in one statement where the engine can; later insertions are given identities above every one.
    // The rows come in identity order, above every identity stored. A refused row fails the whole call.
    struct CopiedRow
    {
        RowId id;
        QVariantList stored;
    };
    virtual Result insertCopied(const QVector<CopiedRow> &rows) = 0;
};

// Where a table lives: in the file, or among the session's own work tables that nobody else sees.
enum class TableScope
{
    Stored,
    Work
};

// A table's version with the extent of the whole change log, as one statement reads them.
struct LogState
{
    qint64 version = 0; // the table's latest change, 0 when none is logged
    qint64 oldest = 0, newest = 0; // the log's first and last entries, 0 when it is empty
    qint64 entries() const { return newest > 0 ? newest - oldest + 1 : 0; }
};

// The rows of a table changed since a version: read back through the change log.
struct ChangesSince
{
    bool complete = true; // false: the log no longer reaches back that far, read the table whole
    qint64 version = 0; // the latest change read
    QVector<RowId> rows; // ascending, each once
};

// One run of a statement over stored data, for store::Query: the stored form of each field of the current row.
class StatementRun
{
public:
    virtual ~StatementRun() = default;
    virtual bool next() = 0;
    virtual QVariant value(int field) const = 0;
};

// Who writes through a connection, as the journal of changes names them.
struct Writer
{
    QString login;
    QString workstation;
};

// One connection of an engine to the file, private to one session.
//
// The change protocol: every write of a stored table, by this program or any other writer of the file, logs
// the row's identity with a version inside the writer's own transaction, and a table's version is the latest
// one logged for it. Versions must become visible in the order they were given: a reader that has seen
// version v never later finds a change below v. SQLite gives that by one writer at a time (beginWrite() is
// BEGIN IMMEDIATE); an engine with concurrent writers must order them, for example by a transaction-scoped
// lock taken in beginWrite() before the first version is given.
class Engine
{
public:
    virtual ~Engine() = default;

    // Transactions. beginWrite() begins one holding the write lock at once, so that what a commit decides on
    // stored data still holds when it writes; a lock held elsewhere past the busy wait fails with RecordInUse.
    virtual Result beginWrite() = 0;
    virtual Result commit() = 0;
    virtual Result rollback() = 0;
    // Savepoints nest inside a transaction; on a work table alone they stand without one.
    virtual Result savepoint(const QString &name) = 0;
    virtual Result release(const QString &name) = 0;
    // Undoes what was written since the savepoint, which stays open.
    virtual Result rollbackTo(const QString &name) = 0;

    // A number that moves whenever another connection commits to the file: cheap, asked before every move.
    virtual qint64 foreignChanges() = 0;
    // The table's version: the latest change logged, 0 when none is.
    virtual qint64 tableVersion(const QString &table) = 0;
    virtual ChangesSince changesSince(const QString &table, qint64 seen) = 0;
    // The table's version and the log's extent in one statement: what a commit reads after its writes, to
    // know its version and whether the log has grown past what it keeps.
    virtual LogState logState(const QString &table) = 0;
    // Forgets old log entries a bounded step at a time, down to what the log keeps after a prune; run inside
    // a commit, when the log holds more than it keeps.
    virtual void pruneChanges() = 0;

    virtual std::unique_ptr<TableStore> table(const TableDef &def, TableScope scope) = 0;
    // Work tables: the session's own, under names no other session sees, gone with the connection. Making
    // one replaces one of that name. The session keeps its work tables in memory: here live the results of
    // queries and the copies of work tables that a query names. A query's result is typed by `columns` by name, else by
    // what it holds.
    virtual void createWork(const QString &name, const QList<FieldDef> &fields) = 0;
    virtual TableDef queryIntoWork(
        const QString &name, const QString &statement, const QVariantList &params, const QList<FieldDef> &columns)
        = 0;
    virtual void dropWork(const QString &name) = 0;
    // Runs a statement of the clinic's queries with bound values, kept prepared for the next run of its text.
    virtual std::unique_ptr<StatementRun> run(const QString &statement, const QVariantList &params) = 0;

    // Who writes through this connection: on a file the operating system's login and host name; on a server
    // the login role and the workstation that the connection names.
    virtual Writer writer() = 0;

    // The next code of a register table from the file's counter, inside the open transaction (the caller
    // holds the write lock); never below the highest code stored.
    virtual qint64 takeCode(const QString &table) = 0;
    // Puts a register's counter back to at least `next`: codes given inside a rolled back transaction stay
    // given.
    virtual Result keepCode(const QString &table, qint64 next) = 0;
    // The code takeCode() would give next, read without taking it (a copy of the database keeps it).
    virtual qint64 nextCode(const QString &table) = 0;
};

// The database on one engine, opened: whether it may be written, its tables in the engine's terms, and the
// connections of the sessions. A Database holds one and keeps the catalog of definitions above it.
class Storage
{
public:
    virtual ~Storage() = default;

    // Why nothing may be written (a read-only file, a damaged one, a login without the right to write), for the
    // user; empty when the database is writable.
    virtual QString readOnlyReason() const = 0;

    // Creates the table when missing, adds the fields an older database lacks (stored rows keep their
    // identities), creates the missing indexes (a unique one that stored rows repeat a value of is made as a
    // plain one until they no longer do) and puts the table under the change log unless it is the store's own
    // bookkeeping (`logged` false). Does nothing to a read-only database.
    virtual void defineTable(const TableDef &table) = 0;
    // The same for several tables; a storage that can makes what they lack in one transaction.
    virtual void defineTables(const QList<TableDef> &tables)
    {
        for (const TableDef &table : tables)
            defineTable(table);
    }

    // The storage's own connection, for catalog work and reads outside any session.
    virtual Engine &engine() = 0;
    // A new connection, configured like every other, private to one session.
    virtual std::unique_ptr<Engine> connect(const QString &purpose) = 0;

    // One step of the journal's bound (see store/journalarchive.h): up to `rows` of the oldest entries written
    // before `before`, all of one year, leave the journal for that year's own store, in one short transaction
    // of their own: moved whole or not at all. `moved` tells how many went, 0 when none is left. A lock held
    // by another writer is hardly waited for: the step fails with RecordInUse and is for later. An engine
    // without a store for old years moves nothing.
    virtual Result moveJournal(const QString &before, int rows, int *moved)
    {
        (void)before;
        (void)rows;
        *moved = 0;
        return Result::success();
    }
};

} // namespace store
