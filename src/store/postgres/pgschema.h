// The store's tables in the server's own terms: the identity column of every row, the column types of the
// field types, and the change log that triggers fill and order by the writers' lock.
#pragma once

#include "store/schema.h"

#include <QString>
#include <QStringList>

namespace store::pg {

// The identity column of every table, stored or work: a bigint from the table's own sequence, given at insert
// and never again, growing with insertion. It is named `rowid`, after the fields: no field can have the name
// (SQLite keeps it for the identity of its rows), and the same SQL orders by storage on both engines; a copy
// between the file and the server keeps the identities as they are.
QString identityColumn();

// The key of the writers' lock (a transaction-scoped advisory lock): every writer of the database takes it
// before its first change version is drawn, the store in beginWrite() and every other program inside the log's
// trigger, so that versions become visible in the order they are given.
constexpr qlonglong WritersLock = 0x7669726e646f;

// The channel the log's trigger notifies at every commit that changed a stored table.
QString changesChannel();

// A name quoted for SQL, as the database names it: lower case, inner quotes doubled.
QString quotedName(const QString &name);
// A name quoted exactly as it is written: the columns of a work table keep the names its query gave them.
QString quotedAsIs(const QString &name);
// A stored table, `public`-free: the search path decides the schema. Work tables live in pg_temp.
QString tableRef(const QString &table, bool work);

// The column type of a field type, with the stored forms SQLite keeps: integers and logicals as bigint (0 and
// 1), reals as double precision, texts, days and date-times as text in binary order (COLLATE "C").
QString columnType(FieldType type);
// A column's definition: name, type, NOT NULL and the field's rule as the constraint fr_<name>.
QString columnDefinition(const FieldDef &field);

// The statements that make the store's own tables (counters, the change log) and the log's trigger function
// when missing; run once per database under the writers' lock.
QStringList bookkeepingStatements();
// The statement that puts a table under the change log (a row trigger calling the log's function).
QString logTriggerStatement(const QString &table);

} // namespace store::pg
