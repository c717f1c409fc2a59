// Change detection per table: triggers log every written row's rowid with a sequence number, so that a
// reader learns cheaply whether its table changed and which rows it must read again.
#pragma once

#include "store/changelimits.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace store::changelog {

// Creates the log and the table's triggers when missing. Every writer of the file fills the log, inside
// its own transaction: the store, other workstations and any other SQLite tool alike.
void install(const QSqlDatabase &db, const QString &table);
// Whether the table's triggers are all there.
bool installed(const QSqlDatabase &db, const QString &table);

// The table's version: the sequence number of its latest logged change, 0 when none is logged.
qint64 version(const QSqlDatabase &db, const QString &table);

struct Changes
{
    bool complete = true; // false: the log no longer reaches back that far, read everything
    qint64 version = 0; // the latest change read
    QVector<qint64> rowids; // ascending, each once
};
Changes since(const QSqlDatabase &db, const QString &table, qint64 seen);

// The table's version and the oldest and newest entries of the log, in one statement.
struct State
{
    qint64 version = 0, oldest = 0, newest = 0;
};
State state(const QSqlDatabase &db, const QString &table);

// Forgets the oldest entries beyond the latest ones kept, a bounded step at a time, so that a commit after
// another program's bulk write never waits for the whole of it to be forgotten; a reader that saw less than
// the entries left reach reads its table whole.
void prune(const QSqlDatabase &db);
// Forgets every entry beyond the latest ones kept at once: for tools that have just written in bulk.
void pruneAll(const QSqlDatabase &db);

} // namespace store::changelog
