// The bound of the journal of changes: entries older than two years, by their own time against the run's
// working date, leave the journal for a store of their year, so that the journal (and on a file, the file that
// every workstation opens, copies and checks) stops growing with the years. The move goes in short steps of a
// few hundred entries, each one transaction of its own that holds the write lock for milliseconds: a step is
// moved whole or not at all, and a step cut by a crash or a failure leaves every entry where it was.
//
// Where a year goes: on a file, the file `<name>-journal-<year>.db` beside it (`data/virando-journal-2024.db`),
// with the table `store_journal` of the same columns and the entries' identities, so that the database file
// keeps its size once two years are in it and its daily copy and checks do not grow with the years; on a
// server, the table `store_journal_<year>` of the same database, moved by the server's own function
// `store_journal_move`, which the administrators' group owns, so that a staff login, which may only read and
// add to the journal, moves old entries without the right to remove any itself.
#pragma once

#include "store/error.h"

#include <QDate>
#include <QString>

namespace store {

class Database;

namespace journalarchive {

// Entries are kept in the journal for this many years before the working date.
inline constexpr int KeptYears = 2;
// How many entries one step moves at most.
inline constexpr int StepRows = 500;

// The stored time from which entries stay: the working date two years back, at midnight.
QString keptFrom(const QDate &workingDate);
// Where a year's entries go on a file: the file beside the database.
QString yearFile(const QString &databasePath, int year);
// Where a year's entries go on a server: the table beside the journal.
QString yearTable(int year);

// One step of the move against `workingDate`; `moved` tells how many entries went (0: none is left to move).
// Nothing is done in a read-only database.
Result step(Database &database, const QDate &workingDate, int *moved, int rows = StepRows);

} // namespace journalarchive
} // namespace store
