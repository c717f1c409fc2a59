// The journal's old entries moved on the server: the function store_journal_move(before, rows) moves a step of
// the oldest entries written before `before` into the table of their year, in the one transaction of its call.
// It runs with the rights of its owner (the administrators' group once the roles are granted), so that a staff
// login, which may only read and add to the journal, moves entries without the right to remove any itself.
#pragma once

#include <QString>

namespace store::pg {

class Connection;

// The function's signature, as GRANT and ALTER name it.
inline constexpr const char *JournalMoveFunction = "store_journal_move(text, integer)";

// Makes (or replaces) the function, its search path fixed to the connection's current schema and pg_temp last,
// so that nobody's own tables stand in for the journal while it runs with its owner's rights. Throws store::Error.
void defineJournalMove(Connection &db);

} // namespace store::pg
