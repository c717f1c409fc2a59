// Small helpers shared by the store's own files: quoting, running statements, reading engine errors.
#pragma once

#include "store/error.h"
#include "store/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>

struct sqlite3;

namespace store::sql {

QString quoted(const QString &identifier); // "name", inner quotes doubled
QString columnType(FieldType type);

// The store's error number for an engine failure: locks, unique indexes, checks, triggers.
Result resultOf(const QSqlError &error, const QString &statement);
// The same from the engine's extended result code and message.
Result resultOf(int code, const QString &text, const QString &statement);

// Prepares and runs a statement with bound values; the result says why it failed.
Result run(QSqlQuery &query, const QString &statement, const QVariantList &params = {});
// As run(), but an unexpected failure throws store::Error.
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &params = {});

// A statement kept prepared on its connection for the next run of the same text, so that a statement run
// again and again is parsed once per connection. One run at a time: while a run of the text is still open,
// another one is prepared afresh. The run is ended (the statement reset) when the object goes, so that no
// kept statement holds a read open between runs. Only for statements on stored tables, never on work
// tables that come and go.
class KeptQuery
{
public:
    // Runs the statement with bound values; an unexpected failure throws store::Error.
    KeptQuery(const QSqlDatabase &db, const QString &statement, const QVariantList &params = {});
    ~KeptQuery();
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;

    bool next() { return m_query->next(); }
    QVariant value(int field) const { return m_query->value(field); }

private:
    QSqlQuery *m_query = nullptr;
    bool *m_running = nullptr; // the kept statement's mark, when this run uses it
    std::unique_ptr<QSqlQuery> m_fresh; // when the kept statement is already running
};

// Closes a named connection and forgets it, with the statements kept on it.
void closeConnection(const QString &name);

// Unicode-aware upper() and lower(), and the pragmas every connection gets.
void configure(QSqlDatabase &db);

// The engine's own handle behind a Qt connection, for the few things Qt does not offer; nullptr if none.
::sqlite3 *handleOf(const QSqlDatabase &db);

// Changes committed by other connections since the previous call: PRAGMA data_version, without Qt's overhead.
qint64 dataVersion(const QSqlDatabase &db);

} // namespace store::sql
