// The order of Russian names: alphabetical, letter case ignored, ё beside е, not the order of code points.
#include "clinic/collation.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <string>

namespace {

struct OrderCase
{
    const char *name;
    QStringList given;
    QStringList sorted;
};

class RussianNames : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(RussianNames, SortAlphabetically)
{
    QStringList names = GetParam().given;
    std::stable_sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return clinic::russianNames().compare(a, b) < 0; });
    EXPECT_EQ(names, GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(Collation, RussianNames,
    ::testing::Values(OrderCase {"alphabet", {"Яковлев Я. Я.", "Жуков Ж. Ж.", "Абрамов А. А."},
                          {"Абрамов А. А.", "Жуков Ж. Ж.", "Яковлев Я. Я."}},
        // By code points ё comes after я.
        OrderCase {"yo_beside_ye", {"Яковлев", "Ёлкин", "Ежов", "Жуков"}, {"Ежов", "Ёлкин", "Жуков", "Яковлев"}},
        // By code points every capital comes before every small letter.
        OrderCase {"case_ignored", {"Ивахин", "иванов", "Массаж", "ванна"}, {"ванна", "иванов", "Ивахин", "Массаж"}},
        // Names that differ only in case are equal: a stable sort keeps them as given.
        OrderCase {
            "case_only_keeps_order", {"душ Шарко", "Душ Шарко", "Душ шарко"}, {"душ Шарко", "Душ Шарко", "Душ шарко"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
