// Backups of the database file: a consistent copy taken while other connections go on writing (the engine's
// online copy), checked for damage before it takes its name, and the daily copies of a folder kept to a number.
// Each call opens connections of its own, so that it may run in a thread apart from the sessions.
#pragma once

#include "store/error.h"

#include <QDate>
#include <QString>

#include <functional>

namespace store::backup {

// How a copy goes through the file: in steps of a few hundred pages, the file's lock let go between them, so
// that nobody's commit waits long for the copy. A commit by anyone else between two steps makes the copy start
// again, so that what is written is the file at one moment.
struct Pace
{
    // Asked between two steps, with the file let go; false gives the copy up (a failure with CopyGivenUp; nothing
    // is left at the temporary name). Without it, a copy that others' commits keep starting again takes the rest
    // in one step after a few tries, and a file held past the busy wait fails the copy. With it, the copy never
    // holds the file longer than a step: it starts again as often as it must and waits while the file is held.
    std::function<bool()> goOn;
};

// The copy was given up by Pace::goOn.
constexpr int CopyGivenUp = 1524;

// The name of a day's copy: "virando-2027-01-02.db".
QString dailyName(const QDate &day);

// Copies the file at `source` into `target`, replacing it. The copy is written beside the target under a
// temporary name and takes the target's name only once the integrity check found it whole. On failure the
// message says why in the user's words, nothing is left at the temporary name and the target is untouched. A
// copy that the check finds damaged fails with FileDamaged, the first finding in its detail: the online copy
// takes the pages as they are, so that damage is the file's own.
Result copyFile(const QString &source, const QString &target, const Pace &pace = {});

// The day's copy of `source` in `folder` (made when missing), unless it is there already; then the copies of
// earlier days beyond the newest `kept` ones are removed. `made` tells whether a copy was made now.
Result daily(const QString &source, const QString &folder, const QDate &today, int kept = 14, bool *made = nullptr,
    const Pace &pace = {});

} // namespace store::backup
