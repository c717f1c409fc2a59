// How much of the change log every engine keeps: the same on each, so that a reader catches up alike.
#pragma once

#include <QtGlobal>

namespace store::changelog {

// Entries kept: enough for every open table to catch up through the log after a busy while.
constexpr qint64 KeptEntries = 100000;
// Entries forgotten at most by one commit: well above what a commit writes, so the log shrinks back.
constexpr qint64 PruneStep = 2000;
// A prune, once the log holds more than KeptEntries, goes down to this: the commits after it log a step's worth
// before the next prune, so that a full log costs one prune a step and not one a commit.
constexpr qint64 KeptAfterPrune = KeptEntries - PruneStep;

} // namespace store::changelog
