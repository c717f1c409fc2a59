// The last place of a slot taken by another workstation between the booking rules' check and the booking's
// commit: the capacity is counted again under the commit's lock and the question asked on that count.
#include "beforewriting.h"
#include "boardfixture.h"
#include "support/childprogram.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <cstdlib>

using namespace boardtest;
using framework::Answer;
using framework::Buttons;

namespace {

const QString FreeQuota = QStringLiteral("Исчерпано количество бесплатных процедур!");
const Shown CapacityQuestion {"Исчерпан лимит пациентов. Все равно добавить?", Warn, Buttons::OkCancel};

// "Массаж" takes two patients at 09:00. Its free quota of none makes the rules show a message after they have
// counted the slot: the moment at which the other workstation books.
class Capacity : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 2);
        run("UPDATE procedures SET nomoney = 0 WHERE code = ?", {proc});
        pair(exec, proc);
        slot(exec, proc, "09:00", 30, day(1, 1));
        pat = patient("Сидорова Мария");
        prescribe(pat, proc);
        first = patient("Орлов Игорь");
        second = patient("Жукова Вера");
    }
    int atNine(int d) { return bookings("dt = ?", {store::codec::slotText(day(d), "09:00")}); }
    int mine(int d) { return bookings("dt = ? AND patcode = ?", {store::codec::slotText(day(d), "09:00"), pat}); }
    int questions() const
    {
        const std::vector<Shown> all = shown();
        return int(std::count(all.cbegin(), all.cend(), CapacityQuestion));
    }
    int exec = 0, proc = 0, pat = 0, first = 0, second = 0;
};

struct Race
{
    const char *name;
    Answer answer;
    int booked; // bookings at the slot afterwards
};

void PrintTo(const Race &r, std::ostream *os)
{
    *os << r.name;
}

class CapacityRace : public Capacity, public ::testing::WithParamInterface<Race>
{
};

TEST_P(CapacityRace, AnotherBoardTakingTheLastPlaceMeanwhileAsksAgainOnTheFreshCount)
{
    book(day(5), "09:00", proc, exec, first);
    board::frmschedule *b = open(pat);
    prescribe(second, proc);
    board::frmschedule *theirs = open(second);
    prompts.whenShown(FreeQuota, [&] { click(theirs, 5, 1); });
    prompts.script({GetParam().answer});

    click(b, 5, 1);
    EXPECT_EQ(
        shown(), (std::vector<Shown> {{FreeQuota, "", Buttons::Ok}, {FreeQuota, "", Buttons::Ok}, CapacityQuestion}))
        << "the other board booked without a question: the slot was not full when it counted";
    EXPECT_EQ(atNine(5), GetParam().booked);
    EXPECT_EQ(mine(5), GetParam().booked - 2);
    // Once it has booked, the board counts what is stored, the other board's booking included.
    EXPECT_EQ(count(b, 1, 5, 1), GetParam().answer == Answer::Ok ? 3 : 1);
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    EXPECT_FALSE(b->session().cursor("curmainx1").hasPendingChanges());
}

INSTANTIATE_TEST_SUITE_P(Board, CapacityRace,
    ::testing::Values(
        Race {"cancelledLeavesNothingBooked", Answer::Cancel, 2}, Race {"agreedBooksBeyond", Answer::Ok, 3}),
    [](const ::testing::TestParamInfo<Race> &info) { return std::string(info.param.name); });

TEST_F(Capacity, AnotherProgramBookingTheLastPlaceAtTheSameMomentInManyRounds)
{
    support::OtherProgram other(path());
    board::frmschedule *b = open(pat, {1800, 600}); // every day of the month in sight
    int round = 0;
    for (int d = 1; d <= 31; ++d) {
        if (day(d).dayOfWeek() == Qt::Sunday)
            continue;
        SCOPED_TRACE(d);
        ++round;
        // Three kinds of round: the question refused, agreed to, and agreed to on a full slot then asked again.
        const int kind = round % 3;
        book(day(d), "09:00", proc, exec, first);
        if (kind == 2)
            book(day(d), "09:00", proc, exec, first, 30, true);
        const int before = atNine(d);
        prompts.clear();
        prompts.whenShown(FreeQuota, [&] {
            ASSERT_TRUE(
                other.run(QStringLiteral("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                                         "VALUES ('%1', %2, %3, %4, 30, 0);")
                              .arg(store::codec::slotText(day(d), "09:00"))
                              .arg(proc)
                              .arg(exec)
                              .arg(second)));
        });
        if (kind == 2)
            prompts.script({Answer::Ok}); // the slot is full when the rules count it
        prompts.script({kind == 0 ? Answer::Cancel : Answer::Ok});

        click(b, d, 1);
        EXPECT_EQ(questions(), kind == 2 ? 2 : 1) << "asked again on the count stored at the commit";
        EXPECT_EQ(atNine(d), before + 1 + (kind == 0 ? 0 : 1));
        EXPECT_EQ(mine(d), kind == 0 ? 0 : 1);
        EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    }
    EXPECT_GT(round, 20);
    EXPECT_TRUE(other.finish());
}

// The second board of the race below: the program's own board in a process of its own on the same file, for
// one patient. Each request "book <day> <ok|cancel>" clicks the day's 09:00 cell; at the free-quota note, once
// its rules have passed, it says "checked" and waits for "commit" before it goes on to commit. It answers
// "done" and the messages it showed, joined by "|"; the capacity question is answered as the request says.
class RoundPrompter : public framework::Prompter
{
public:
    RoundPrompter() { framework::setPrompter(this); }
    ~RoundPrompter() override { framework::setPrompter(nullptr); }
    framework::Answer ask(const QString &text, const QString &, framework::Buttons buttons, framework::Icon) override
    {
        shown << text;
        if (text == FreeQuota && atNote) {
            const std::function<void()> hold = std::move(atNote);
            atNote = nullptr;
            hold();
        }
        return buttons == framework::Buttons::Ok ? framework::Answer::Ok : choice;
    }
    QStringList shown;
    framework::Answer choice = framework::Answer::Cancel;
    std::function<void()> atNote;
};

const support::RoleRegistration secondBoard("secondBoard", [](const QStringList &arguments) {
    store::Database database(arguments.value(0));
    clinic::defineTables(database);
    framework::app().database = &database;
    clinic::globals().reset(day(1));
    clinic::globals().statdate0 = day(1);
    clinic::globals().statdate1 = day(31);
    RoundPrompter prompts;
    {
        board::frmschedule b(arguments.value(1).toInt());
        b.resize(1800, 600);
        b.load();
        b.show();
        b.buildAllPages();
        support::answer(QStringLiteral("ready"));
        for (QString request = support::readRequest(); !request.isEmpty(); request = support::readRequest()) {
            const QStringList words = request.split(QLatin1Char(' '));
            prompts.shown.clear();
            prompts.choice = words.value(2) == QLatin1String("ok") ? framework::Answer::Ok : framework::Answer::Cancel;
            prompts.atNote = [] {
                support::answer(QStringLiteral("checked"));
                if (support::readRequest() != QLatin1String("commit"))
                    std::exit(3);
            };
            const QPoint at = cellPoint(&b, words.value(1).toInt(), 1);
            QWidget *target = b.childAt(at);
            if (!target)
                return 4;
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&b, at));
            support::answer(QStringLiteral("done ") + prompts.shown.join(QLatin1Char('|')));
        }
    }
    framework::app().database = nullptr;
    return 0;
});

// Two programs on the file, each with the board open, book the last place of the slot: both have passed the
// booking rules before either commits (both count one place free). The one that commits second finds the
// slot full under its commit's lock and asks again; Cancel leaves nothing of it booked. Who commits first and
// what the second answers change from round to round.
TEST_F(Capacity, TwoProgramsBookingTheLastPlaceAtTheSameMomentNeverOverbookUnasked)
{
    prescribe(second, proc);
    support::ChildProgram other(QStringLiteral("secondBoard"), {path(), QString::number(second)});
    ASSERT_EQ(other.next(), "ready");
    board::frmschedule *b = open(pat, {1800, 600});
    int round = 0;
    for (int d = 1; d <= 31; ++d) {
        if (day(d).dayOfWeek() == Qt::Sunday)
            continue;
        SCOPED_TRACE(d);
        const bool mineFirst = round % 2 == 0;
        const bool agreed = round / 2 % 2 == 1;
        ++round;
        book(day(d), "09:00", proc, exec, first);
        prompts.clear();
        other.send(QStringLiteral("book %1 %2").arg(d).arg(agreed ? "ok" : "cancel"));
        ASSERT_EQ(other.next(), "checked") << "the other board's rules passed on one place free";
        QString theirs;
        if (mineFirst) {
            click(b, d, 1);
            other.send("commit");
            theirs = other.next();
        } else {
            prompts.whenShown(FreeQuota, [&] {
                other.send("commit");
                theirs = other.next();
            });
            prompts.script({agreed ? Answer::Ok : Answer::Cancel});
            click(b, d, 1);
        }
        const QString asked = QStringLiteral("done ") + FreeQuota + "|" + CapacityQuestion.text;
        const QString notAsked = QStringLiteral("done ") + FreeQuota;
        EXPECT_EQ(theirs, mineFirst ? asked : notAsked);
        const std::vector<Shown> mineAsked {{FreeQuota, "", Buttons::Ok}, CapacityQuestion};
        const std::vector<Shown> mineNotAsked {{FreeQuota, "", Buttons::Ok}};
        EXPECT_EQ(shown(), mineFirst ? mineNotAsked : mineAsked);
        EXPECT_EQ(atNine(d), agreed ? 3 : 2) << "beyond the capacity only when the second was asked and agreed";
        EXPECT_EQ(mine(d), mineFirst || agreed ? 1 : 0);
        EXPECT_EQ(bookings("dt = ? AND patcode = ?", {store::codec::slotText(day(d), "09:00"), second}),
            !mineFirst || agreed ? 1 : 0);
        EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    }
    EXPECT_GT(round, 20);
    EXPECT_TRUE(other.finish());
}

TEST_F(Capacity, ASeriesWhoseDayFilledBeforeItsCommitIsRefusedWholly)
{
    prescribe(pat, proc, 0, QStringLiteral("каждый день"));
    support::OtherProgram other(path());
    board::frmschedule *b = open(pat, {1800, 600});
    b->scheduleTable();
    // Another program fills 8 March at 09:00 after the series has checked every day and before it commits.
    BeforeWriting moment(support::sessionSqlite(b->session()), [&] {
        const QString at = store::codec::slotText(day(8), "09:00");
        ASSERT_TRUE(other.run(QStringLiteral("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                                             "VALUES ('%1', %2, %3, %4, 30, 0), ('%1', %2, %3, %5, 30, 0);")
                                  .arg(at)
                                  .arg(proc)
                                  .arg(exec)
                                  .arg(first)
                                  .arg(second)));
    });
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(moment.ran());
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Исчерпан лимит пациентов.", Warn, Buttons::Ok}}));
    EXPECT_EQ(bookings("patcode = ?", {pat}), 0) << "nothing of the series is booked";
    EXPECT_EQ(atNine(8), 2);
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    EXPECT_FALSE(b->session().cursor("curmainx1").hasPendingChanges());
    EXPECT_EQ(count(b, 1, 6, 1), 0);

    // With nothing in its way the same series books every day but Sundays.
    prompts.clear();
    run("DELETE FROM schedule");
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_GT(bookings("patcode = ?", {pat}), 20);
    EXPECT_TRUE(other.finish());
}

TEST_F(Capacity, WithoutAnotherBookingNoSecondQuestionIsAsked)
{
    book(day(5), "09:00", proc, exec, first);
    book(day(5), "09:00", proc, exec, second);
    board::frmschedule *b = open(pat);
    prompts.script({Answer::Ok});
    click(b, 5, 1);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(atNine(5), 3);
}

} // namespace
