// The rules of time over one table of cases: versions in force, slot times, day codes, minutes between
// slots, the stepping of a series and the day off; and the global values at start-up.
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace clinic;

QDate day(int d, int m, int y = 2012)
{
    return QDate(y, m, d);
}

// An invalid date gets a text of its own, since toString() would give an empty one for it. The
// weekday is part of the text because the series rules turn on it: "12.03.2012 Mon" states both
// the date and that the Sunday before it was passed over.
QString shown(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy ddd")) : QStringLiteral("<none>");
}

QString shown(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("<none>");
}

QString shown(const std::optional<int> &n)
{
    return n ? QString::number(*n) : QStringLiteral("<none>");
}

// A plain int passed to shown() would land here too, because its conversion to bool ranks above
// building an optional. It would then print as "true", so numbers have to arrive as
// std::optional<int>.
QString shown(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Keeps the rows in the order received and writes each as begin time and length, as in "09:00/30
// 10:00/45". The expected texts therefore check the order as well as the choice of rows, and an
// empty list gives an empty text.
QString shown(const QList<TimetableRow> &rows)
{
    QStringList parts;
    for (const TimetableRow &r : rows)
        parts << QStringLiteral("%1/%2").arg(r.begintime).arg(r.length);
    return parts.join(QLatin1Char(' '));
}

// A pair with a version from 01.03.2012 and one from 15.03.2012, listed newest first, so that nothing depends on
// the rows coming in the order of their dates.
const QList<TimetableRow> &twoVersions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good for every case. The versions have no begin time in common: 09:00 and 10:00 belong to
    // the first, 09:30 and 11:00 to the second. A lookup that mixed them would therefore show up
    // at once.
    static const QList<TimetableRow> rows = {
        {QStringLiteral("11:00"), 40, day(15, 3)}, {QStringLiteral("09:30"), 20, day(15, 3)},
        {QStringLiteral("09:00"), 30, day(1, 3)}, {QStringLiteral("10:00"), 45, day(1, 3)},
        {QStringLiteral("11:00"), 50, day(15, 3)}, // a second row at the same time: the first one gives the length
    };
    return rows;
}

// A pair whose only version begins on 20.03.2012.
const QList<TimetableRow> &lateVersion()
{
    // With a single version, the days before it have no timetable at all. The cases use both sides
    // of the border: 08:00 is no slot on 19.03 and is one on 20.03.
    static const QList<TimetableRow> rows = {{QStringLiteral("08:00"), 15, day(20, 3)}};
    return rows;
}

// One row of the table. The members are filled by position, so their order here is the order in
// which each row of kCases is written.
struct Case
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char *name;
    // Holds the call rather than its result. The rule runs inside the test, not while the table is
    // being built before main(), and a failure is reported under the name of its own case.
    std::function<QString()> actual;
    // An empty expected text matches a null QString as well as an empty one, because Qt compares
    // the two as equal. Cases with "" therefore do not tell them apart.
    QString expected;
};

// GoogleTest finds this function by the argument's type and uses it when it prints a parameter.
// Without it the report would show the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Carries no state of its own. It only ties the test body to the Case type, and GoogleTest makes a
// new object of it for each row.
class TimeRules : public ::testing::TestWithParam<Case>
{
};

// The single body behind all rows of kCases. To cover another rule or border, add a row there;
// this body stays as it is as long as the result can be given as text.
TEST_P(TimeRules, GivesTheRulesResult)
{
    EXPECT_EQ(GetParam().actual(), GetParam().expected);
}

// The version in force is the one with the latest start that is not after the day, and it replaces
// the earlier one whole: on 15.03 the 09:00 slot is gone. In the series cases the expected days
// agree with counting days that are not Sundays, one for every day and two for every other day.
// From Friday 09.03 the two are 10.03 and 12.03, from Saturday 10.03 they are 12.03 and 13.03. The
// pair key for 5 and 12 is nine blanks, "5", eight blanks and "12", twenty characters in all.
const Case kCases[] = {
    // Versions in force: the first version up to the day before the second, none before the first.
    {"rows_before_first_version", [] { return shown(rowsInForce(twoVersions(), day(29, 2))); }, ""},
    {"rows_on_first_version_day", [] { return shown(rowsInForce(twoVersions(), day(1, 3))); }, "09:00/30 10:00/45"},
    {"rows_day_before_second_version", [] { return shown(rowsInForce(twoVersions(), day(14, 3))); },
        "09:00/30 10:00/45"},
    {"rows_on_second_version_day", [] { return shown(rowsInForce(twoVersions(), day(15, 3))); },
        "11:00/40 09:30/20 11:00/50"},
    {"rows_next_month", [] { return shown(rowsInForce(twoVersions(), day(2, 4))); }, "11:00/40 09:30/20 11:00/50"},
    {"rows_next_year", [] { return shown(rowsInForce(twoVersions(), day(1, 1, 2013))); }, "11:00/40 09:30/20 11:00/50"},
    {"rows_of_no_rows", [] { return shown(rowsInForce({}, day(15, 3))); }, ""},
    {"version_in_force_inside_period", [] { return shown(versionInForce(twoVersions(), day(16, 3))); },
        "15.03.2012 Thu"},
    {"begin_times_day_before_second_version",
        [] { return beginTimesInForce(twoVersions(), day(14, 3)).join(QLatin1Char(',')); }, "09:00,10:00"},
    {"begin_times_second_version", [] { return beginTimesInForce(twoVersions(), day(15, 3)).join(QLatin1Char(',')); },
        "11:00,09:30,11:00"},
    {"begin_times_only_version_later",
        [] { return beginTimesInForce(lateVersion(), day(19, 3)).join(QLatin1Char(',')); }, ""},
    {"slot_of_first_version_on_its_last_day", [] { return shown(slotExists(twoVersions(), day(14, 3), "09:00")); },
        "true"},
    {"slot_of_first_version_after_it", [] { return shown(slotExists(twoVersions(), day(15, 3), "09:00")); }, "false"},
    {"slot_of_second_version", [] { return shown(slotExists(twoVersions(), day(15, 3), "09:30")); }, "true"},
    {"slot_needs_all_five_characters", [] { return shown(slotExists(twoVersions(), day(15, 3), "9:30")); }, "false"},
    {"slot_before_only_version", [] { return shown(slotExists(lateVersion(), day(19, 3), "08:00")); }, "false"},
    {"slot_on_only_version_day", [] { return shown(slotExists(lateVersion(), day(20, 3), "08:00")); }, "true"},
    {"length_of_first_version", [] { return shown(lengthInForce(twoVersions(), day(10, 3), "10:00")); }, "45"},
    {"length_of_first_row_at_time", [] { return shown(lengthInForce(twoVersions(), day(20, 3), "11:00")); }, "40"},
    {"length_of_replaced_slot", [] { return shown(lengthInForce(twoVersions(), day(20, 3), "10:00")); }, "<none>"},
    {"length_before_only_version", [] { return shown(lengthInForce(lateVersion(), day(1, 3), "08:00")); }, "<none>"},
    {"latest_version", [] { return shown(latestVersion(twoVersions())); }, "15.03.2012 Thu"},
    {"latest_version_of_no_rows", [] { return shown(latestVersion({})); }, "<none>"},

    // Slot times and date-times.
    {"slot_of_date_time", [] { return slotTimeOf(QDateTime(day(1, 3), QTime(9, 5, 0))); }, "09:05"},
    {"slot_drops_seconds", [] { return slotTimeOf(QDateTime(day(1, 3), QTime(23, 59, 59))); }, "23:59"},
    {"slot_of_midnight", [] { return slotTimeOf(QDateTime(day(1, 1), QTime(0, 0))); }, "00:00"},
    {"slot_of_invalid", [] { return slotTimeOf(QDateTime()); }, ""},
    {"day_of_date_time", [] { return shown(dayOf(QDateTime(day(1, 3), QTime(9, 5, 0)))); }, "01.03.2012 Thu"},
    {"date_time_of_day_and_slot", [] { return shown(dateTimeAt(day(1, 3), "09:05")); }, "01.03.2012 09:05:00"},
    {"date_time_of_booking", [] { return dateTimeText(dateTimeAt(day(1, 3), "09:30")); }, "01.03.2012 09:30:00"},
    {"date_time_last_slot_of_year", [] { return shown(dateTimeAt(day(31, 12), "23:59")); }, "31.12.2012 23:59:00"},
    {"date_time_of_hour_24", [] { return shown(dateTimeAt(day(1, 3), "24:00")); }, "<none>"},
    {"date_time_of_minute_60", [] { return shown(dateTimeAt(day(1, 3), "09:60")); }, "<none>"},
    {"date_time_of_short_slot", [] { return shown(dateTimeAt(day(1, 3), "9:05")); }, "<none>"},
    {"date_time_of_blank_slot", [] { return shown(dateTimeAt(day(1, 3), "     ")); }, "<none>"},
    {"date_time_of_no_day", [] { return shown(dateTimeAt(QDate(), "09:05")); }, "<none>"},

    // Day codes, both ways and in both cases.
    {"day_code", [] { return dayCode(day(5, 3)); }, "d20120305"},
    {"day_code_year_turn", [] { return dayCode(day(31, 12, 2011)); }, "d20111231"},
    {"day_of_capital_code", [] { return shown(dayOfCode("D20120305")); }, "05.03.2012 Mon"},
    {"day_of_small_code", [] { return shown(dayOfCode("d20120305")); }, "05.03.2012 Mon"},
    {"day_of_leap_day_code", [] { return shown(dayOfCode("D20120229")); }, "29.02.2012 Wed"},
    {"day_of_code_no_such_day", [] { return shown(dayOfCode("D20110229")); }, "<none>"},
    {"day_of_code_other_letter", [] { return shown(dayOfCode("x20120305")); }, "<none>"},
    {"day_of_code_other_column", [] { return shown(dayOfCode("BEGINTIME")); }, "<none>"},

    // Minutes between slot times.
    {"minutes_forward", [] { return shown(minutesBetween("09:00", "09:45")); }, "45"},
    {"minutes_back", [] { return shown(minutesBetween("09:45", "09:00")); }, "-45"},
    {"minutes_same", [] { return shown(minutesBetween("12:30", "12:30")); }, "0"},
    {"minutes_whole_day", [] { return shown(minutesBetween("00:00", "23:59")); }, "1439"},
    {"minutes_over_hours", [] { return shown(minutesBetween("08:50", "10:05")); }, "75"},
    {"minutes_of_no_slot", [] { return shown(minutesBetween("09:00", "9:45")); }, "<none>"},

    // Every day, from each weekday of the week of 5 March 2012 (Monday to Sunday).
    {"every_day_after_monday", [] { return shown(nextDayOfSeries("каждый день", day(5, 3))); }, "06.03.2012 Tue"},
    {"every_day_after_tuesday", [] { return shown(nextDayOfSeries("каждый день", day(6, 3))); }, "07.03.2012 Wed"},
    {"every_day_after_wednesday", [] { return shown(nextDayOfSeries("каждый день", day(7, 3))); }, "08.03.2012 Thu"},
    {"every_day_after_thursday", [] { return shown(nextDayOfSeries("каждый день", day(8, 3))); }, "09.03.2012 Fri"},
    {"every_day_after_friday", [] { return shown(nextDayOfSeries("каждый день", day(9, 3))); }, "10.03.2012 Sat"},
    {"every_day_after_saturday", [] { return shown(nextDayOfSeries("каждый день", day(10, 3))); }, "12.03.2012 Mon"},
    {"every_day_after_sunday", [] { return shown(nextDayOfSeries("каждый день", day(11, 3))); }, "12.03.2012 Mon"},
    // Every other day, from each weekday.
    {"other_day_after_monday", [] { return shown(nextDayOfSeries("через день", day(5, 3))); }, "07.03.2012 Wed"},
    {"other_day_after_tuesday", [] { return shown(nextDayOfSeries("через день", day(6, 3))); }, "08.03.2012 Thu"},
    {"other_day_after_wednesday", [] { return shown(nextDayOfSeries("через день", day(7, 3))); }, "09.03.2012 Fri"},
    {"other_day_after_thursday", [] { return shown(nextDayOfSeries("через день", day(8, 3))); }, "10.03.2012 Sat"},
    {"other_day_after_friday", [] { return shown(nextDayOfSeries("через день", day(9, 3))); }, "12.03.2012 Mon"},
    {"other_day_after_saturday", [] { return shown(nextDayOfSeries("через день", day(10, 3))); }, "13.03.2012 Tue"},
    {"other_day_after_sunday", [] { return shown(nextDayOfSeries("через день", day(11, 3))); }, "13.03.2012 Tue"},
    // Month and year turns.
    {"every_day_leap_day_to_march", [] { return shown(nextDayOfSeries("каждый день", day(29, 2))); }, "01.03.2012 Thu"},
    {"other_day_over_leap_day", [] { return shown(nextDayOfSeries("через день", day(28, 2))); }, "01.03.2012 Thu"},
    {"other_day_friday_to_april", [] { return shown(nextDayOfSeries("через день", day(30, 3))); }, "02.04.2012 Mon"},
    {"every_day_saturday_to_new_year", [] { return shown(nextDayOfSeries("каждый день", day(31, 12, 2011))); },
        "02.01.2012 Mon"},
    {"other_day_friday_to_new_year", [] { return shown(nextDayOfSeries("через день", day(30, 12, 2011))); },
        "02.01.2012 Mon"},
    // How a frequency's text is read: blanks at both ends and case do not matter, the words reach as far as
    // they go, and anything else steps like every day.
    {"frequency_padded_and_capitals", [] { return shown(nextDayOfSeries("  ЧЕРЕЗ ДЕНЬ  ", day(9, 3))); },
        "12.03.2012 Mon"},
    {"frequency_mixed_case", [] { return shown(nextDayOfSeries("Через День", day(5, 3))); }, "07.03.2012 Wed"},
    {"frequency_longer_text", [] { return shown(nextDayOfSeries("через день, утром", day(5, 3))); }, "07.03.2012 Wed"},
    {"frequency_cut_short", [] { return shown(nextDayOfSeries("через", day(5, 3))); }, "06.03.2012 Tue"},
    {"frequency_any_steps_every_day", [] { return shown(nextDayOfSeries("неважно", day(10, 3))); }, "12.03.2012 Mon"},
    {"frequency_kinds",
        [] {
            // Puts four kinds into one text as numbers. The expected text uses %3 twice because
            // the last two inputs must both be read as Frequency::Other. The first input ends in a
            // blank, so trimming is checked here too.
            return QStringLiteral("%1 %2 %3 %4")
                .arg(int(frequencyOf("каждый день ")))
                .arg(int(frequencyOf("через день")))
                .arg(int(frequencyOf("неважно")))
                .arg(int(frequencyOf("")));
        },
        QStringLiteral("%1 %2 %3 %3")
            .arg(int(Frequency::EveryDay))
            .arg(int(Frequency::EveryOtherDay))
            .arg(int(Frequency::Other))},

    // The day off.
    {"sunday", [] { return shown(isSunday(day(11, 3))); }, "true"},
    {"saturday_works", [] { return shown(isSunday(day(10, 3))); }, "false"},
    {"monday_works", [] { return shown(isSunday(day(12, 3))); }, "false"},
    {"new_year_2012_sunday", [] { return shown(isSunday(day(1, 1))); }, "true"},

    // Date and date-time texts.
    {"date_text", [] { return dateText(day(1, 1)); }, "01.01.2012"},
    {"date_text_of_none", [] { return dateText(QDate()); }, ""},
    {"date_from_text", [] { return shown(dateFromText("03.03.2012")); }, "03.03.2012 Sat"},
    {"date_from_text_no_such_day", [] { return shown(dateFromText("30.02.2012")); }, "<none>"},
    {"date_from_short_text", [] { return shown(dateFromText("1.1.2012")); }, "<none>"},
    {"date_from_blank_text", [] { return shown(dateFromText("  .  .    ")); }, "<none>"},
    {"date_time_text", [] { return dateTimeText(QDateTime(day(1, 1), QTime(9, 30, 0))); }, "01.01.2012 09:30:00"},
    {"date_time_from_text", [] { return shown(dateTimeFromText("31.12.2011 23:59:00")); }, "31.12.2011 23:59:00"},
    {"date_time_from_text_bad_time", [] { return shown(dateTimeFromText("31.12.2011 24:00:00")); }, "<none>"},
    {"date_time_from_date_only", [] { return shown(dateTimeFromText("31.12.2011")); }, "<none>"},

    // The pair key: each code right-aligned in ten characters.
    {"pair_key_5_12", [] { return pairKey(5, 12); }, QString(9, ' ') + "5" + QString(8, ' ') + "12"},
    {"pair_key_length", [] { return QString::number(pairKey(1234567890, 1).size()); }, "20"},
};

// Copies the rows of kCases into the suite, so a new row becomes a new test without any further
// code. The lambda replaces the default running number with the row's name, giving for example
// Cases/TimeRules.GivesTheRulesResult/sunday.
INSTANTIATE_TEST_SUITE_P(Cases, TimeRules, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Works on a local object, so the shared one from globals() is left alone. The day is fixed, which
// keeps the expected period independent of the date on which the test runs.
TEST(Globals, WorkingPeriodOnSecondFebruary2012)
{
    Globals g;
    // This field and the next are moved away from the values expected after reset(). Otherwise the
    // checks could pass on what the constructor had left there, without reset() doing anything.
    g.defaulttab = QStringLiteral("Массаж");
    g.isgraph = false;
    g.reset(day(2, 2));
    EXPECT_EQ(g.statdate0, day(2, 2));
    EXPECT_EQ(g.statdate1, day(3, 3));
    // daysTo() leaves out the starting day, so one is added to count both ends. From 2 to 29
    // February there are 28 days in the leap year, and three more in March make 31.
    EXPECT_EQ(g.statdate0.daysTo(g.statdate1) + 1, 31);
    EXPECT_EQ(g.fromdate, day(2, 2));
    EXPECT_TRUE(g.defaulttab.isEmpty());
    EXPECT_TRUE(g.isgraph);
    // Compares the whole list, so the order counts as well as the spelling. The abbreviations
    // differ in length, from three to four letters.
    EXPECT_EQ(
        g.months, QStringList({"ЯНВ", "ФЕВ", "МАРТ", "АПР", "МАЙ", "ИЮНЬ", "ИЮЛЬ", "АВГ", "СЕН", "ОКТ", "НОЯ", "ДЕК"}));
    EXPECT_EQ(g.weekdays, QStringList({"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"}));
}

// Changes the shared object and does not put the former values back, so a test that reads
// globals() afterwards should call reset() with its own day first.
TEST(Globals, SingleInstance)
{
    globals().reset(day(31, 12, 2011));
    // Compares addresses, not contents: two calls must give the very same object, or a reset made
    // through one would not be seen through the other.
    EXPECT_EQ(&globals(), &globals());
    // Thirty days after 31.12.2011 is 30.01.2012. A step of one calendar month would give 31.01
    // instead, so this case tells the two ways of counting apart.
    EXPECT_EQ(globals().statdate1, day(30, 1)) << "the period runs over the year's turn";
    // QDate counts weekdays from Monday as 1, while the list starts at index 0, hence the minus
    // one. 31.12.2011 is a Saturday, so 6 becomes index 5.
    EXPECT_EQ(globals().weekdays.at(globals().statdate0.dayOfWeek() - 1), QStringLiteral("СБ"));
}

} // namespace
