// The stored text forms: exact texts, round trips through the codec and through a field's stored form, and
// texts that are no day or date-time.
#include "store/codec.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace store;

// Checks the text forms in which days, date-times and time slots are stored. Tables of cases feed
// parameterised tests that write a value, compare the text literally and read it back, first
// through the codec and then, for days and date-times, through toStored and fromStored on a field
// definition. Malformed texts go through reading alone and must give invalid values. Plain tests
// cover invalid values given to the writers, the ordering of the texts, and texts that hold no
// slot.
struct DayCase
{
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char *name;
    QDate day;
    const char *text;
};

class StoredDay : public ::testing::TestWithParam<DayCase>
{
};

TEST_P(StoredDay, IsWrittenExactlyAndReadBack)
{
    const DayCase &c = GetParam();
    EXPECT_EQ(codec::dayText(c.day), QString::fromLatin1(c.text));
    EXPECT_EQ(codec::dayOf(QString::fromLatin1(c.text)), c.day);
    // A stored date-time begins with its day.
    EXPECT_EQ(codec::dayOf(QString::fromLatin1(c.text) + QStringLiteral(" 23:59:59")), c.day);

    const FieldDef field = FieldDef::date(QStringLiteral("d"));
    // The same day now goes through a field definition, so a field that stored some other form
    // than the codec's text would fail here even with the codec right.
    const QVariant stored = toStored(field, c.day);
    EXPECT_EQ(stored.toString(), QString::fromLatin1(c.text));
    EXPECT_EQ(fromStored(field, stored).toDate(), c.day);
}

// The days sit where day arithmetic tends to slip: month ends, both sides of a year end, and leap
// days. 2000 is a leap year although it is a century, because 400 divides it.
INSTANTIATE_TEST_SUITE_P(Codec, StoredDay,
    ::testing::Values(DayCase {"ordinary", QDate(2012, 3, 5), "2012-03-05"},
        DayCase {"january_end", QDate(2012, 1, 31), "2012-01-31"},
        DayCase {"february_end", QDate(2011, 2, 28), "2011-02-28"},
        DayCase {"leap_day", QDate(2012, 2, 29), "2012-02-29"},
        DayCase {"century_leap_day", QDate(2000, 2, 29), "2000-02-29"},
        DayCase {"april_end", QDate(2012, 4, 30), "2012-04-30"},
        DayCase {"year_end", QDate(2012, 12, 31), "2012-12-31"},
        DayCase {"year_start", QDate(2013, 1, 1), "2013-01-01"}),
    [](const auto &info) { return std::string(info.param.name); });

struct DateTimeCase
{
    const char *name;
    QDateTime at;
    const char *text;
};

class StoredDateTime : public ::testing::TestWithParam<DateTimeCase>
{
};

TEST_P(StoredDateTime, IsWrittenExactlyAndReadBack)
{
    const DateTimeCase &c = GetParam();
    // What reading back can give at best: the time rebuilt from hour, minute and second alone. For
    // 14:30:15.999 this is 14:30:15, cut off and not rounded up to 14:30:16. Comparing with c.at
    // itself would fail for that case.
    const QDateTime whole(c.at.date(), QTime(c.at.time().hour(), c.at.time().minute(), c.at.time().second()));
    EXPECT_EQ(codec::dateTimeText(c.at), QString::fromLatin1(c.text));
    EXPECT_EQ(codec::dateTimeOf(QString::fromLatin1(c.text)), whole);
    EXPECT_EQ(codec::dayOf(QString::fromLatin1(c.text)), c.at.date());

    const FieldDef field = FieldDef::dateTime(QStringLiteral("dt"));
    const QVariant stored = toStored(field, c.at);
    EXPECT_EQ(stored.toString(), QString::fromLatin1(c.text));
    EXPECT_EQ(fromStored(field, stored).toDateTime(), whole);
}

INSTANTIATE_TEST_SUITE_P(Codec, StoredDateTime,
    ::testing::Values(DateTimeCase {"morning", QDateTime(QDate(2012, 3, 5), QTime(9, 5)), "2012-03-05 09:05:00"},
        DateTimeCase {"midnight", QDateTime(QDate(2012, 3, 1), QTime(0, 0)), "2012-03-01 00:00:00"},
        DateTimeCase {
            "last_second_of_leap_day", QDateTime(QDate(2012, 2, 29), QTime(23, 59, 59)), "2012-02-29 23:59:59"},
        DateTimeCase {"last_second_of_year", QDateTime(QDate(2012, 12, 31), QTime(23, 59, 59)), "2012-12-31 23:59:59"},
        // The stored form keeps whole seconds.
        DateTimeCase {
            "milliseconds_dropped", QDateTime(QDate(2012, 3, 5), QTime(14, 30, 15, 999)), "2012-03-05 14:30:15"}),
    [](const auto &info) { return std::string(info.param.name); });

struct MalformedCase
{
    const char *name;
    // A QVariant and not a C string as in the other tables, so that a null value can be a case
    // beside the empty text.
    QVariant stored;
    bool dayToo; // the text is no day either (a date-time's day is read from its first ten characters)
};

class MalformedText : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedText, IsNoValue)
{
    const MalformedCase &c = GetParam();
    EXPECT_FALSE(codec::dateTimeOf(c.stored).isValid()) << codec::dateTimeOf(c.stored).toString().toStdString();
    // Passes whether fromStored gives a null variant or one holding an invalid date-time, since
    // toDateTime() is invalid for both.
    EXPECT_FALSE(fromStored(FieldDef::dateTime(QStringLiteral("dt")), c.stored).toDateTime().isValid());
    // With a bad time after a good day, as in "2012-03-05 25:00:00", the day part still reads as 5
    // March 2012, so the day checks would fail and are left out.
    if (c.dayToo) {
        EXPECT_FALSE(codec::dayOf(c.stored).isValid()) << codec::dayOf(c.stored).toString().toStdString();
        EXPECT_FALSE(fromStored(FieldDef::date(QStringLiteral("d")), c.stored).toDate().isValid());
    }
}

// The cases marked false have a sound day and a wrong or absent time; the others already fail in
// the day. "2012--3-05" keeps the length of a proper text, so a check of length alone would let it
// through.
INSTANTIATE_TEST_SUITE_P(Codec, MalformedText,
    ::testing::Values(MalformedCase {"null", QVariant(), true}, MalformedCase {"empty", QString(""), true},
        MalformedCase {"short", QString("2012-03"), true},
        MalformedCase {"letter_in_year", QString("20x2-03-05 09:00:00"), true},
        MalformedCase {"sign_in_month", QString("2012--3-05 09:00:00"), true},
        MalformedCase {"no_thirtieth_of_february", QString("2012-02-30 09:00:00"), true},
        MalformedCase {"no_leap_day_in_2011", QString("2011-02-29 09:00:00"), true},
        MalformedCase {"month_thirteen", QString("2012-13-01 09:00:00"), true},
        MalformedCase {"hour_twenty_five", QString("2012-03-05 25:00:00"), false},
        MalformedCase {"minute_sixty", QString("2012-03-05 09:60:00"), false},
        MalformedCase {"letter_in_seconds", QString("2012-03-05 09:00:0x"), false},
        MalformedCase {"day_alone", QString("2012-03-05"), false},
        MalformedCase {"shown_form", QString("05.03.2012 09:00:00"), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Codec, AnInvalidValueIsWrittenAsNothing)
{
    EXPECT_TRUE(codec::dayText(QDate()).isEmpty());
    EXPECT_TRUE(codec::dateTimeText(QDateTime()).isEmpty());
    // The slot is well formed here, so the missing day alone must empty the whole text; a bare
    // time must not come out.
    EXPECT_TRUE(codec::slotText(QDate(), QStringLiteral("09:00")).isEmpty());
    // A field stores an invalid day or date-time as NULL, not as an empty text.
    EXPECT_TRUE(toStored(FieldDef::date(QStringLiteral("d")), QDate()).isNull());
    EXPECT_TRUE(toStored(FieldDef::dateTime(QStringLiteral("dt")), QDateTime()).isNull());
}

// The texts order as the days do, across month and year ends, so that ranges in SQL on them are ranges of days.
TEST(Codec, DayTextsOrderAsTheDays)
{
    // The walk compares each day with the next, up to 9 March against 10 March 2012, and so
    // crosses a year end, the end of January and the leap day.
    const QDate first(2011, 12, 20);
    for (QDate d = first; d < QDate(2012, 3, 10); d = d.addDays(1)) {
        EXPECT_LT(codec::dayText(d), codec::dayText(d.addDays(1))) << d.toString().toStdString();
        // 86399 is 24 * 3600 - 1, which takes the start of an ordinary day to 23:59:59. The last
        // second of a day must sort before the midnight that follows it.
        EXPECT_LT(codec::dateTimeText(d.startOfDay().addSecs(86399)), codec::dateTimeText(d.addDays(1).startOfDay()));
    }
}

struct SlotCase
{
    const char *name;
    QDate day;
    const char *slot;
    // Seconds past the start of the slot's minute. The cases use 0 and 59, the two ends of that
    // minute; 60 would belong to the next slot, and the slot read back would differ.
    int seconds;
    const char *text;
};

class StoredSlot : public ::testing::TestWithParam<SlotCase>
{
};

TEST_P(StoredSlot, StartsAtItsSecondAndGivesItsSlotBack)
{
    const SlotCase &c = GetParam();
    const QString text = codec::slotText(c.day, QString::fromLatin1(c.slot), c.seconds);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    // The seconds do not count towards the slot: both "09:05:00" and "09:05:59" give "09:05".
    EXPECT_EQ(codec::slotOf(text), QString::fromLatin1(c.slot));
    // The expected moment is worked out by Qt from day, slot and seconds, independently of the
    // text: 23:59 plus 7 seconds is 23:59:07.
    EXPECT_EQ(codec::dateTimeOf(text),
        QDateTime(c.day, QTime::fromString(QString::fromLatin1(c.slot), "HH:mm")).addSecs(c.seconds));
}

INSTANTIATE_TEST_SUITE_P(Codec, StoredSlot,
    ::testing::Values(SlotCase {"first_second", QDate(2012, 3, 5), "09:05", 0, "2012-03-05 09:05:00"},
        SlotCase {"last_second", QDate(2012, 3, 5), "09:05", 59, "2012-03-05 09:05:59"},
        SlotCase {"leap_day_late", QDate(2012, 2, 29), "23:59", 7, "2012-02-29 23:59:07"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Codec, AStoredTextWithoutATimeHasNoSlot)
{
    // In turn: nothing at all, a day without a time, an hour of one digit, an hour past 23, and a
    // letter in the minutes.
    for (const char *text : {"", "2012-03-05", "2012-03-05 9:05:00", "2012-03-05 24:00:00", "2012-03-05 09:x5:00"})
        EXPECT_TRUE(codec::slotOf(QString::fromLatin1(text)).isEmpty()) << text;
    EXPECT_TRUE(codec::slotOf(QVariant()).isEmpty());
}

} // namespace
