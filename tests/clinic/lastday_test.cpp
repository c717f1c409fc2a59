// The last day of every month of a leap and a common year.
#include "clinic/timerules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct MonthEnd
{
    int month;
    int year;
    QDate last;
};

void PrintTo(const MonthEnd &c, std::ostream *os)
{
    *os << c.year << "-" << c.month;
}

class LastDayTest : public ::testing::TestWithParam<MonthEnd>
{
};

TEST_P(LastDayTest, IsTheDayBeforeTheFirstOfTheNextMonth)
{
    const MonthEnd c = GetParam();
    EXPECT_EQ(clinic::last_day(c.month, c.year), c.last);
}

QList<MonthEnd> monthEnds()
{
    // 2012 is a leap year, 2013 a common one; December steps into the next year.
    const int leap[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    QList<MonthEnd> cases;
    for (int m = 1; m <= 12; ++m)
        cases.append({m, 2012, QDate(2012, m, leap[m - 1])});
    for (int m = 1; m <= 12; ++m)
        cases.append({m, 2013, QDate(2013, m, common[m - 1])});
    // Century years: 1900 is common, 2000 a leap year.
    cases.append({2, 1900, QDate(1900, 2, 28)});
    cases.append({2, 2000, QDate(2000, 2, 29)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Months, LastDayTest, ::testing::ValuesIn(monthEnds()), [](const ::testing::TestParamInfo<MonthEnd> &info) {
        return "y" + std::to_string(info.param.year) + "m" + std::to_string(info.param.month);
    });

TEST(LastDay, InvalidMonthGivesNoDate)
{
    EXPECT_FALSE(clinic::last_day(0, 2012).isValid());
    EXPECT_FALSE(clinic::last_day(13, 2012).isValid());
}

} // namespace
