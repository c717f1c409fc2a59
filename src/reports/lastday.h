// The last day of a month.
#pragma once

#include <QDate>

namespace reports {

// The 1st of the month, one month later, less one day. An invalid month or year gives an invalid date.
QDate last_day(int month, int year);

} // namespace reports
