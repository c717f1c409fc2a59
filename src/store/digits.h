// Reading numbers out of fixed-width texts by position.
#pragma once

#include <QString>

namespace store {

// The number written by `count` digits of `text` from position `from`, or -1 when any of them is not a digit.
// Fixed-width texts (stored dates, date texts, slot times) are read by position with it: far cheaper than a
// format parser.
int digitsAt(const QString &text, int from, int count);

} // namespace store
