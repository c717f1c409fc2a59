// The last day of a month, counted from the first of the next.
#include "reports/lastday.h"

namespace reports {

QDate last_day(int month, int year)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return first.addMonths(1).addDays(-1);
}

} // namespace reports
