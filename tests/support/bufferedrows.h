// Tables opened the way forms open them, and rows stored through a buffered table in one call.
#pragma once

#include "store/cursor.h"
#include "store/database.h"
#include "store/datasession.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace support {

// Opens a table in the session under optimistic buffering of the whole table, as every form does.
store::Cursor &openBuffered(store::DataSession &session, const QString &table);

// Appends one row for each list of values (given for `fields`, in order) in a session of its own and commits
// them, failing the test when the commit fails. Returns the codes a register gave its rows (0 for a table
// without codes).
QList<qint64> storeRows(
    store::Database &db, const QString &table, const QStringList &fields, const QList<QVariantList> &rows);

} // namespace support
