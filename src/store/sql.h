// Small helpers shared by the store's own files: quoting, running statements, reading engine errors.
#pragma once

#include "store/error.h"
#include "store/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

struct sqlite3;

namespace store::sql {

QString quoted(const QString &identifier); // "name", inner quotes doubled
QString columnType(FieldType type);

// The store's error number for an engine failure: locks, unique indexes, checks, triggers.
Result resultOf(const QSqlError &error, const QString &statement);

// Prepares and runs a statement with bound values; the result says why it failed.
Result run(QSqlQuery &query, const QString &statement, const QVariantList &params = {});
// As run(), but an unexpected failure throws store::Error.
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &params = {});

// Closes a named connection and forgets it.
void closeConnection(const QString &name);

// Unicode-aware upper() and lower(), and the pragmas every connection gets.
void configure(QSqlDatabase &db);

// The engine's own handle behind a Qt connection, for the few things Qt does not offer; nullptr if none.
::sqlite3 *handleOf(const QSqlDatabase &db);

// Changes committed by other connections since the previous call: PRAGMA data_version, without Qt's overhead.
qint64 dataVersion(const QSqlDatabase &db);

} // namespace store::sql
