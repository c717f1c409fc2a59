// Backups of the database file: a consistent copy taken while other connections go on writing (the engine's
// online copy), checked for damage before it takes its name, and the daily copies of a folder kept to a number.
// Each call opens connections of its own, so that it may run in a thread apart from the sessions.
#pragma once

#include "store/error.h"

#include <QDate>
#include <QString>

namespace store::backup {

// The name of a day's copy: "virando-2027-01-02.db".
QString dailyName(const QDate &day);

// Copies the file at `source` into `target`, replacing it. The copy is written beside the target under a
// temporary name and takes the target's name only once the integrity check found it whole. On failure the
// message says why in the user's words, nothing is left at the temporary name and the target is untouched.
Result copyFile(const QString &source, const QString &target);

// The day's copy of `source` in `folder` (made when missing), unless it is there already; then the copies of
// earlier days beyond the newest `kept` ones are removed. `made` tells whether a copy was made now.
Result daily(const QString &source, const QString &folder, const QDate &today, int kept = 14, bool *made = nullptr);

} // namespace store::backup
