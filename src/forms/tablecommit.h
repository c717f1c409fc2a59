// How a form without the record toolbar stores one table's buffered changes.
#pragma once

#include <QList>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace forms {

// Commits every pending row of the table in a transaction of the session, without overwriting what another
// workstation stored after the rows were read. On failure the transaction is rolled back and the table's
// pending rows are reverted, so that it shows what is stored; the caller says what the user is told.
bool commitTable(store::DataSession &session, store::Cursor &table);

// The same for several tables in one transaction, in the order given: either all of them are stored or, when
// one fails, none, and all of them are reverted to what is stored.
bool commitTables(store::DataSession &session, const QList<store::Cursor *> &tables);

} // namespace forms
