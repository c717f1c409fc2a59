// Error numbers of the table store and the exception that carries an unexpected error to the handler.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <exception>

namespace store {

// The numbers by which saving tells failures apart.
enum ErrorNumber : int
{
    NoError = 0,
    PrimaryKeyNotUnique = 1547,
    TriggerFailed = 1539,
    NullNotAllowed = 1581,
    FieldRuleViolated = 1582,
    RecordRuleViolated = 1583,
    ChangedByOther = 1585,
    RecordInUse = 1700,
    UniqueIndexViolated = 1884,
    // Opening the file.
    FileInUse = 108, // another program holds the whole file
    FileReadOnly = 111, // the file or its folder cannot be written
    FileDamaged = 2091, // the integrity check found damage, or the file is damaged past opening
    FileNotDatabase = 15, // what lies in the file's place is no database: empty, text, another kind of file
    FileNotOpened = 102, // neither the file nor its folder could be made or opened
    DiskFull = 56, // the disk has no room for what is written
    OpeningCancelled = 1523, // the user gave up waiting for the file
    // Working on a database server.
    ServerNotReached = 1466, // no connection to the server, or it was lost
    ServerLoginRefused = 1467, // the server refused the user name or the password
    ServerRefused = 1468, // the server refused the connection: no such database, no right to it, no TLS
    ServerSchemaOutdated = 1469, // the program's tables on the server are missing or older than the program
    ServerTooOld = 1470, // the server's version is older than the program needs
    // Everything else the store can report.
    GeneralFailure = 1,
    AliasNotFound = 13,
    NoCurrentRecord = 12,
    FieldNotFound = 47,
    ValueTooLong = 1988,
    WrongType = 9,
};

// The store's own message for an error number.
QString errorMessage(int number);

// An opaque identity of one row of a cursor: it survives re-reads and other workstations' changes, and
// names no other row once its own is gone.
class Bookmark
{
public:
    Bookmark() = default;
    bool isValid() const { return m_id != 0; }
    bool operator==(const Bookmark &) const = default;
    friend size_t qHash(const Bookmark &b, size_t seed = 0) noexcept { return ::qHash(b.m_id, seed); }

private:
    friend class Cursor;
    explicit Bookmark(quint64 id) : m_id(id) { }
    quint64 m_id = 0;
};

// The stage of a commit: deletions first, then updates, then insertions, in one transaction.
enum class CommitStage
{
    None,
    Deletion,
    Update,
    Insertion
};

// Outcome of a store operation that may fail in an expected way (a commit, a lock).
struct Result
{
    int number = NoError;
    QString message; // the store's or the engine's text
    QString statement; // the SQL or operation that failed, for the error handler
    QString detail; // the engine's own text where the message is the store's
    CommitStage stage = CommitStage::None; // of a failed commit: the stage and the row that failed
    Bookmark row;

    bool ok() const { return number == NoError; }
    explicit operator bool() const { return ok(); }
    static Result success() { return {}; }
    static Result failure(int number, const QString &message, const QString &statement = {});
};

// An unexpected error: carries everything the error handler shows.
class Error : public std::exception
{
public:
    Error(int number, QString message, QString statement = {}, int line = 0, QString routine = {});
    explicit Error(const Result &result);

    int number() const { return m_number; }
    const QString &message() const { return m_message; }
    const QString &statement() const { return m_statement; }
    int line() const { return m_line; }
    const QString &routine() const { return m_routine; }
    // The technical reason behind a message written for the user (the engine's own text, what the file held):
    // it goes to the error log, never into the user's box. Empty when the message is all there is.
    const QString &detail() const { return m_detail; }

    Error &at(QString routine, int line);
    Error &withDetail(QString detail);
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_message;
    QString m_statement;
    int m_line;
    QString m_routine;
    QString m_detail;
    QByteArray m_what;
};

} // namespace store
