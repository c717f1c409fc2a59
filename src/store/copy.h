// A copy of every table of one database into the empty tables of another, on any two engines: each row under its
// own identity, the registers' code counters kept, the row counts compared after the commit.
#pragma once

#include "store/database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace store {

struct CopyOutcome
{
    bool done = false;
    QStringList said; // what the copy did, a line each, for the terminal
    QStringList refused; // the rows the target refused, a line each; nothing is copied then
};

// Copies the rows of every table defined on `from` into the same tables of `to`, which must be empty, in one
// transaction of `to`: either every row is stored or none. `tell` hears each line of progress as it happens.
// Throws store::Error when a database fails otherwise (with nothing copied).
CopyOutcome copyDatabase(Database &from, Database &to, const std::function<void(const QString &)> &tell = {});

} // namespace store
