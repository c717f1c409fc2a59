// One table on a server connection: rows read in identity order, fetched, inserted, updated and deleted by the
// identity column, values decoded as the SQLite engine decodes them.
#pragma once

#include "store/engine.h"
#include "store/postgres/pgconnection.h"

namespace store::pg {

// The one decoder of the server's stored values: the same value of the same type for every field type as the
// SQLite engine gives, and the same empty value with the stored text for a form that reads as none. Date-times
// repeat a lot: `dateTimes`, when given, keeps each distinct text converted once.
QVariant decodeStored(const FieldDef &field, const Rows &rows, int row, int column,
    QHash<QByteArray, QVariant> *dateTimes, QString *unreadable);

// A stored table's statements are kept prepared on the connection; a work table's are parsed at each run, since
// the table they name comes and goes.
std::unique_ptr<TableStore> openTable(Connection &connection, const TableDef &def, TableScope scope);

// A value as it is written: an empty text, date or byte string in a stored form is no value, as SQLite's
// engine binds it.
QVariant written(const QVariant &value);

} // namespace store::pg
