// How a form without the record toolbar stores one table's buffered changes.
#pragma once

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace forms {

// Commits every pending row of the table in a transaction of the session, without overwriting what another
// workstation stored after the rows were read. On failure the transaction is rolled back and the table's
// pending rows are reverted, so that it shows what is stored; the caller says what the user is told.
bool commitTable(store::DataSession &session, store::Cursor &table);

} // namespace forms
