// The cell actions, driven by clicks at the pixels of cells: listing a cell, booking, series, removals,
// their effect on `schedule` and on the grid, and failed commits.
#include "boardfixture.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <functional>
#include <set>

using namespace boardtest;
using framework::Answer;
using framework::Buttons;

namespace {

// Executor "Петрова" gives "Массаж" (capacity 2) at 09:00, 09:30 and 10:00; 1 March 2012 is a Thursday.
class ActionsFixture : public BoardTest
{
protected:
    explicit ActionsFixture(const support::Engine &engine) : BoardTest(engine) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 2);
        // The procedure is tied to the executor before the slots are added, so that the grid has
        // rows for this pair. The three slot times become rows 1 to 3: 09:00, 09:30 and 10:00, the
        // row numbers that the clicks below use.
        pair(exec, proc);
        // The slots hold from 1 January, well before the March board, so the February bookings of
        // some tests fall under this 30-minute version too.
        slot(exec, proc, "09:00", 30, day(1, 1));
        slot(exec, proc, "09:30", 30, day(1, 1));
        slot(exec, proc, "10:00", 30, day(1, 1));
        slot(exec, proc, "09:00", 45, day(10)); // from 10 March the 09:00 session is longer
        slot(exec, proc, "09:30", 45, day(10));
        slot(exec, proc, "10:00", 45, day(10));
        // The voucher spans the whole of March to its last minute, so in tests that leave it alone
        // a series is ended by the board's days, the prescribed count or a refusal, not by the
        // voucher.
        pat = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
    }
    // The prescription is stored before the board opens. A count of 0 sets no limit: a series then
    // runs on to the end of the voucher or of the board. The frequency decides which days a series
    // takes and which bookings are refused.
    board::frmschedule *forPatient(int count = 0, const QString &frequency = QStringLiteral("каждый день"))
    {
        prescribe(pat, proc, count, frequency);
        return open(pat);
    }
    // Gives the text stored in schedule.dt, so that expected values compare directly with what the
    // table holds: at(5, "09:30") is half past nine on 5 March 2012, at(1, "09:00", 2) would be in
    // February.
    QString at(int d, const QString &time = QStringLiteral("09:00"), int month = 3)
    {
        return store::codec::slotText(day(d, month), time);
    }
    int exec = 0, proc = 0, pat = 0;
};

// On every engine of the store.
class Actions : public ActionsFixture, public ::testing::WithParamInterface<support::Engine>
{
protected:
    Actions() : ActionsFixture(GetParam()) { }
};

// On the program's own file, for what another program holding the file does.
class ActionsOnFile : public ActionsFixture
{
protected:
    ActionsOnFile() : ActionsFixture(support::sqlite()) { }
};

TEST_P(Actions, HitsFindTheCellUnderThePointerAfterScrollingRightAndDown)
{
    // Nine more hourly slots, 11:00 to 19:00, make twelve rows, enough to need scrolling down.
    // Counting 09:00, 09:30 and 10:00 first, 15:00 is row 8.
    for (int h = 11; h < 20; ++h)
        slot(exec, proc, QStringLiteral("%1:00").arg(h), 30, day(1, 1));
    const int other = patient(
        "Орлов Игорь", QDateTime(day(1), QTime(0, 0)), QDateTime(day(20), QTime(12, 0)), QStringLiteral("социальная"));
    book(day(20), "15:00", proc, exec, other, 25, true);
    // The window is made smaller than the grid, whose 31 day columns of 40 pixels alone need 1240,
    // so that 20 March has to be scrolled to.
    board::frmschedule *b = open(std::nullopt, {700, 196 + board::PageFrame::TabRowHeight});
    board::mysbcontmain *grid = b->setka(1);
    for (int i = 0; i < 60; ++i)
        grid->scrollStep(board::ScrollContainer::LineRight);
    for (int i = 0; i < 9; ++i)
        grid->scrollStep(board::ScrollContainer::LineDown);
    // Sixty steps right and nine down come to 480 and 72 pixels, 8 a step. These are asserted
    // because the pixel arithmetic that follows rests on both offsets.
    ASSERT_EQ(grid->clientLeft(), -480);
    ASSERT_EQ(grid->clientTop(), -72);
    // 128 + 40 · 19 − 480 across; one row of tabs, 30 and 20 · 7 − 72 down.
    ASSERT_EQ(cellPoint(b, 20, 8), QPoint(428, board::PageFrame::TabRowHeight + 30 + 20 * 7 - 72 + 10));
    // Row 8 (15:00) of 20 March: column 20.
    click(b, 20, 8, Qt::MiddleButton);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0],
        (Shown {"Орлов Игорь Путевка до: 20.03.2012 12:00:00 Тип: социальная Длительность (мин): 25 проц. платная\r",
            "Состояние ячейки", Buttons::Ok}));
    // The cell at the same place of the unscrolled grid is empty.
    grid->horizontalScrollBar()->setValue(0);
    grid->verticalScrollBar()->setValue(0);
    ASSERT_EQ(grid->clientLeft(), 0);
    // The messages of the click on the scrolled grid are dropped, so that the next size and index
    // speak of the second click alone.
    prompts.clear();
    // The same window point is clicked, mapped into the grid's shape. Unscrolled, 428 lies 300
    // pixels past the 128 before the first day, in the eighth column of 40, so the hit is 8 March,
    // where nothing is booked, and the listing is empty.
    QTest::mouseClick(grid->shape(), Qt::MiddleButton, Qt::NoModifier, grid->shape()->mapFrom(b, QPoint(428, 132)));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.isEmpty());
}

TEST_P(Actions, FromTheMenuOnlyTheMiddleButtonActs)
{
    const int other = patient("Орлов Игорь", QDateTime(day(1), QTime(0, 0)), QDateTime(day(20), QTime(12, 0)));
    // The type is stored with blanks around it and the end time has seconds, to see that the
    // listing trims the one and prints the other in full.
    const int third = patient("Андреева Ольга", QDateTime(day(1), QTime(0, 0)), QDateTime(day(25), QTime(9, 5, 7)),
        QStringLiteral("  коммерческая "));
    book(day(5), "09:30", proc, exec, other, 30, false);
    book(day(5), "09:30", proc, exec, third, 45, true);
    // Opened without a patient, the board has nobody to book or remove, so left and right clicks,
    // with Ctrl or without, must do nothing, and without a message.
    board::frmschedule *b = open();
    click(b, 5, 2, Qt::LeftButton);
    click(b, 5, 2, Qt::RightButton);
    click(b, 6, 2, Qt::LeftButton, Qt::ControlModifier);
    click(b, 5, 2, Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings(), 2);
    EXPECT_EQ(count(b, 1, 5, 2), 2);
    click(b, 5, 2, Qt::MiddleButton);
    click(b, 6, 2, Qt::MiddleButton);
    click(b, 5, 2, Qt::MiddleButton, Qt::ShiftModifier); // any other combination does nothing
    // The cell lists Андреева before Орлов although Орлов was booked first. An empty cell still
    // gets its message, with empty text. Two entries for three middle clicks show that the one
    // with Shift was ignored.
    const std::vector<Shown> expected {
        {"Андреева Ольга Путевка до: 25.03.2012 09:05:07 Тип: коммерческая Длительность (мин): 45 проц. платная\r"
         "Орлов Игорь Путевка до: 20.03.2012 12:00:00 Тип: коммерческая Длительность (мин): 30 проц. бесплатная\r",
            "Состояние ячейки", Buttons::Ok},
        {"", "Состояние ячейки", Buttons::Ok}};
    EXPECT_EQ(shown(), expected);
}

TEST_P(Actions, ALeftClickBooksWithTheLengthInForceAndTheGridFollows)
{
    // The default prescription is daily without a limit, so the clicks on 12 and 8 March both fit
    // it.
    board::frmschedule *b = forPatient();
    click(b, 12, 1); // 12 March, 09:00: the version of 10 March is in force
    EXPECT_TRUE(shown().empty());
    support::SqlRows q = run("SELECT dt, proccode, execcode, patcode, length, money FROM schedule");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), at(12));
    EXPECT_EQ(q.value(1).toInt(), proc);
    EXPECT_EQ(q.value(2).toInt(), exec);
    EXPECT_EQ(q.value(3).toInt(), pat);
    EXPECT_EQ(q.value(4).toInt(), 45);
    EXPECT_EQ(q.value(5).toInt(), 0);
    // A plain click stores a single row, even though the prescription would allow a whole series.
    EXPECT_FALSE(q.next());
    EXPECT_EQ(count(b, 1, 12, 1), 1);
    // Yellow stands for a cell with some but not all places taken: one of two here. The same cell
    // turns red at two of two further down, and an empty cell is green.
    EXPECT_EQ(colour(b, 1, 12, 1), QColor(255, 255, 0));
    // The work table has a column for a day, named from its date, and storedValue reads what has
    // been saved there, not a change still pending in the cursor.
    EXPECT_EQ(b->session().cursor("curmainx1").storedValue("d20120312").toInt(), 1) << "committed to the work table";
    click(b, 8, 2); // 8 March, 09:30: the first version
    EXPECT_EQ(scalar("SELECT length FROM schedule WHERE dt = ?", {at(8, "09:30")}).toInt(), 30);
    // Another patient fills the cell: red at the capacity.
    const int other = patient("Орлов Игорь");
    prescribe(other, proc);
    // This second board opens after the first booking was stored, so it starts from a count of 1
    // and its own click brings it to the capacity of 2.
    board::frmschedule *theirs = open(other);
    click(theirs, 12, 1);
    EXPECT_EQ(count(theirs, 1, 12, 1), 2);
    EXPECT_EQ(colour(theirs, 1, 12, 1), QColor(255, 0, 0));
}

TEST_P(Actions, PaidFlagFollowsTheFreeQuota)
{
    // Two free places a day and room for five: the quota then runs out well before the capacity,
    // and the third massage of a day is still accepted, but as paid.
    run("UPDATE procedures SET nomoney = 2, peoples = 5 WHERE code = ?", {proc});
    const int a = patient("А"), c = patient("Б");
    const int bath = procedure("Ванна");
    book(day(5), "09:30", proc, exec, a);
    book(day(5), "10:00", proc, exec, c);
    book(day(6), "10:00", bath, exec, c);
    // The frequency "неважно" lets this patient be booked twice on one day, which the clicks at
    // 09:00 and 10:00 on 5 March need.
    board::frmschedule *b = forPatient(0, "неважно");
    click(b, 5, 1);
    // Both free massages of 5 March went to the other two patients, at other times than the
    // clicked one, so the quota counts the day and not the cell. The message only informs: the
    // booking is stored with money = 1.
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Исчерпано количество бесплатных процедур!", "", Buttons::Ok}}));
    EXPECT_EQ(scalar("SELECT money FROM schedule WHERE patcode = ?", {pat}).toInt(), 1);
    click(b, 6, 1); // one of two used that day: only the bath, another procedure
    EXPECT_EQ(scalar("SELECT money FROM schedule WHERE patcode = ? AND dt = ?", {pat, at(6)}).toInt(), 0);
    // A negative quota means no limit on free places. 5 March already has three massages by now,
    // more than the old quota of two, and the next one is free all the same. The open board takes
    // up the changed value at its next click.
    run("UPDATE procedures SET nomoney = -1 WHERE code = ?", {proc});
    click(b, 5, 3);
    EXPECT_EQ(scalar("SELECT money FROM schedule WHERE patcode = ? AND dt = ?", {pat, at(5, "10:00")}).toInt(), 0);
}

TEST_P(Actions, ARefusedOrCancelledBookingChangesNothing)
{
    board::frmschedule *b = forPatient();
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    prompts.script({Answer::Cancel});
    click(b, 4, 1); // a Sunday
    // A single booking on a Sunday is a question that can be overridden. A series started on a
    // Sunday is refused outright, with an Ok button alone.
    EXPECT_EQ(shown().back(), (Shown {"Воскресенье-выходной! Все равно добавить?", Warn, Buttons::OkCancel}));
    EXPECT_EQ(bookings(), 0);
    EXPECT_EQ(count(b, 1, 4, 1), 0);
    EXPECT_EQ(colour(b, 1, 4, 1), QColor(0, 255, 0));
}

TEST_P(Actions, RightClickRemovesTheBookingOfTheCell)
{
    // Both patients share the cell, so a removal that went by time, executor and procedure alone
    // would take the other patient's booking as well.
    const int other = patient("Орлов Игорь");
    book(day(5), "09:00", proc, exec, pat);
    book(day(5), "09:00", proc, exec, other);
    board::frmschedule *b = forPatient();
    ASSERT_EQ(count(b, 1, 5, 1), 2);
    click(b, 5, 1, Qt::RightButton);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings("patcode = ?", {pat}), 0);
    EXPECT_EQ(bookings("patcode = ?", {other}), 1);
    EXPECT_EQ(count(b, 1, 5, 1), 1);
    // The cell still holds a booking, but of the other patient. The removal is refused by patient,
    // not by whether the cell is empty.
    click(b, 5, 1, Qt::RightButton);
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Здесь нет этого пациента!", Warn, Buttons::Ok}}));
    EXPECT_EQ(count(b, 1, 5, 1), 1);
}

TEST_P(Actions, CtrlRightRemovesTheSeriesAtTheSlotTimeOnEveryDay)
{
    book(day(20, 2), "09:00", proc, exec, pat); // before the period
    for (int d : {5, 6, 7})
        book(day(d), "09:00", proc, exec, pat);
    book(day(8), "09:30", proc, exec, pat); // another slot time
    const int bath = procedure("Ванна");
    book(day(9), "09:00", bath, exec, pat); // another procedure
    board::frmschedule *b = forPatient();
    // Clicking the middle day shows that the removal works in both directions from the clicked
    // cell: 5 and 7 March go, and 20 February too, although the board has no column for it.
    click(b, 6, 1, Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookedDays(pat, proc), QStringList {at(8, "09:30")});
    EXPECT_EQ(bookings("proccode = ?", {bath}), 1);
    for (int d : {5, 6, 7})
        EXPECT_EQ(count(b, 1, d, 1), 0) << d;
    EXPECT_EQ(count(b, 1, 8, 2), 1);
    // Refused where the patient is not in the clicked cell.
    click(b, 9, 1, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Здесь нет этого пациента!", Warn, Buttons::Ok}}));
    EXPECT_EQ(bookedDays(pat, proc), QStringList {at(8, "09:30")});
}

TEST_P(Actions, SeriesEveryDayFromFridaySkipsSunday)
{
    board::frmschedule *b = forPatient(5, "каждый день");
    click(b, 2, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    // From Friday 2 March the five days are 2, 3, 5, 6 and 7: Sunday the 4th is passed over and
    // does not use up one of the prescribed five.
    EXPECT_EQ(bookedDays(pat, proc), (QStringList {at(2), at(3), at(5), at(6), at(7)}));
    for (int col : {2, 3, 5, 6, 7})
        EXPECT_EQ(count(b, 1, col, 1), 1) << col;
    EXPECT_EQ(count(b, 1, 4, 1), 0);
    EXPECT_EQ(count(b, 1, 8, 1), 0);
    // The last day is still before 10 March, so the shorter version of the slot gives the length.
    EXPECT_EQ(scalar("SELECT length FROM schedule WHERE dt = ?", {at(7)}).toInt(), 30);
}

TEST_P(Actions, SeriesEveryOtherDayFromThursday)
{
    board::frmschedule *b = forPatient(6, "через день");
    click(b, 1, 1, Qt::LeftButton, Qt::ControlModifier);
    // The days fall on Thursday, Saturday and Tuesday. Sunday does not count as the day between,
    // so after Saturday 3 March comes Tuesday the 6th, three calendar days on, not Monday the 5th.
    EXPECT_EQ(bookedDays(pat, proc), (QStringList {at(1), at(3), at(6), at(8), at(10), at(13)}));
    // A series takes the length for its own date at every day, so one series can hold both
    // lengths: 30 minutes up to 8 March, 45 from the 10th.
    EXPECT_EQ(scalar("SELECT length FROM schedule WHERE dt = ?", {at(13)}).toInt(), 45) << "version of 10 March";
}

TEST_P(Actions, SeriesStopsAtThePrescribedCountCountingExistingBookings)
{
    // These two lie in February, before the board's first day, and still count towards the
    // prescription: 5 prescribed less 2 leaves 3 for the series.
    book(day(1, 2), "09:00", proc, exec, pat);
    book(day(2, 2), "09:00", proc, exec, pat);
    board::frmschedule *b = forPatient(5, "неважно");
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings("patcode = ?", {pat}), 5);
    // mid(2) skips the two February bookings, which come first in date order.
    EXPECT_EQ(bookedDays(pat, proc).mid(2), (QStringList {at(5), at(6), at(7)}));
    // A full prescription books nothing and says nothing.
    click(b, 20, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings("patcode = ?", {pat}), 5);
}

TEST_P(Actions, SeriesStopsBeforeTheVoucherEndsAndNeverBeforeItBegins)
{
    // The voucher is changed before the board opens. Its bounds fall exactly on the 09:00 slot of
    // 5 and 8 March, to fix which end belongs to it.
    run("UPDATE patients SET begintime = ?, endtime = ? WHERE code = ?",
        {"2012-03-05 09:00:00", "2012-03-08 09:00:00", pat});
    board::frmschedule *b = forPatient(0, "каждый день");
    click(b, 2, 1, Qt::LeftButton, Qt::ControlModifier); // before the voucher begins
    EXPECT_EQ(bookings(), 0);
    click(b, 8, 1, Qt::LeftButton, Qt::ControlModifier); // at its end
    EXPECT_EQ(bookings(), 0);
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    // The slot at the very beginning is booked and the slot at the very end is not: 5 March 09:00
    // is in, 8 March 09:00 is out.
    EXPECT_EQ(bookedDays(pat, proc), (QStringList {at(5), at(6), at(7)}));
    // All three series, the two that booked nothing included, end without a message: reaching the
    // voucher's bounds is not a refusal.
    EXPECT_TRUE(shown().empty());
}

TEST_P(Actions, SeriesStopsAtTheBoardsLastDayEvenWhenThePeriodGrewAfterItOpened)
{
    board::frmschedule *b = forPatient(0, "неважно");
    // The period is lengthened behind the open board, whose columns still end at 31 March. Without
    // a stop there the series would book April days that this grid cannot show.
    clinic::globals().statdate1 = day(30, 4);
    QScrollBar *bar = b->setka(1)->horizontalScrollBar();
    // A click goes to a pixel, so the column has to be in view before it can be hit.
    bar->setValue(bar->maximum()); // the last days lie right of the visible part
    click(b, 29, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(bookedDays(pat, proc), (QStringList {at(29), at(30), at(31)}));
    EXPECT_EQ(count(b, 1, 31, 1), 1);
    // A period that shrank stops the series at its new end.
    clinic::globals().statdate1 = day(21);
    click(b, 20, 2, Qt::LeftButton, Qt::ControlModifier);
    // The range of one minute, its end excluded, picks out the single slot of 20 March at 09:30 by
    // comparing the stored texts.
    EXPECT_EQ(bookings("dt >= ? AND dt < ?", {at(20, "09:30"), at(20, "09:31")}), 1);
    // With the period now ending on 21 March the series has two days, the 20th and the 21st,
    // though the board's columns go on to the 31st. The first series was at 09:00 and does not
    // match the pattern.
    EXPECT_EQ(bookings("dt LIKE '%09:30:00'"), 2);
}

TEST_P(Actions, SeriesRefusedOnItsThirdDayLeavesNothing)
{
    const int a = patient("А"), c = patient("Б");
    book(day(7), "09:00", proc, exec, a);
    book(day(7), "09:00", proc, exec, c); // 7 March is full
    // The series would take 5 and 6 March before it meets the full 7 March, so there are two
    // accepted days to be undone.
    board::frmschedule *b = forPatient(0, "каждый день");
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Исчерпан лимит пациентов.", Warn, Buttons::Ok}}));
    EXPECT_EQ(bookings("patcode = ?", {pat}), 0);
    EXPECT_EQ(count(b, 1, 5, 1), 0);
    EXPECT_EQ(count(b, 1, 6, 1), 0);
    EXPECT_EQ(count(b, 1, 7, 1), 2);
    // Neither the work table nor schedule may keep a trace of the two accepted days: rows left
    // pending would be stored by the next commit of another action.
    EXPECT_FALSE(b->session().cursor("curmainx1").hasPendingChanges());
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
}

// Runs a check at every message before the scripted prompts answer it, as a person looks at the board while
// a message is on screen.
class WatchingPrompts : public framework::Prompter
{
public:
    // Puts itself in as the prompter for its lifetime. It keeps a reference to the prompter that
    // gives the answers, which therefore has to outlive it.
    WatchingPrompts(framework::Prompter &answers, std::function<void()> look) : m_answers(answers), m_look(look)
    {
        framework::setPrompter(this);
    }
    // Hands the place back to the answering prompter, so that no message reaches an object that is
    // gone.
    ~WatchingPrompts() override { framework::setPrompter(&m_answers); }
    framework::Answer ask(
        const QString &text, const QString &title, framework::Buttons buttons, framework::Icon icon) override
    {
        // The look comes before the answer: at this moment the message is up and the action that
        // asked is still waiting, which is the state to be observed.
        m_look();
        return m_answers.ask(text, title, buttons, icon);
    }

private:
    framework::Prompter &m_answers;
    std::function<void()> m_look;
};

TEST_P(Actions, WhileASeriesRefusalIsOnScreenTheGridShowsNothingOfTheSeries)
{
    const int a = patient("А"), c = patient("Б");
    book(day(7), "09:00", proc, exec, a);
    book(day(7), "09:00", proc, exec, c); // 7 March is full
    board::frmschedule *b = forPatient(0, "каждый день");
    // Starts empty and is filled from the watcher, so the comparison with {0, 0} also fails if no
    // message came up at all.
    std::vector<int> seen; // the series' first two days, as drawn while the message is up
    {
        // The inner scope limits the watcher to this one click; the later click goes straight to
        // the scripted prompts again.
        WatchingPrompts watching(prompts, [&] {
            QCoreApplication::processEvents(); // the message box's own event loop repaints the grid
            seen = {count(b, 1, 5, 1), count(b, 1, 6, 1)};
        });
        click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    }
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Исчерпан лимит пациентов.", Warn, Buttons::Ok}}));
    EXPECT_EQ(seen, (std::vector<int> {0, 0}));
    EXPECT_EQ(count(b, 1, 5, 1), 0);
    EXPECT_EQ(count(b, 1, 7, 1), 2);
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    // A series that goes through shows its days once stored.
    run("DELETE FROM schedule WHERE patcode = ?", {c});
    // With one of its two bookings deleted, 7 March has a free place, so the same click now goes
    // through to the end of the month and fills that day to 2 again.
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(bookings("patcode = ?", {pat}), 24); // 5 to 31 March less three Sundays
    EXPECT_EQ(count(b, 1, 5, 1), 1);
    EXPECT_EQ(count(b, 1, 7, 1), 2);
}

// Another workstation's bookings and removals inside the board's range count at the board's next click,
// wherever on the page they are.
TEST_P(Actions, AnotherWorkstationsChangesInTheRangeCountAtTheNextClick)
{
    const int other = patient("Орлов Игорь");
    board::frmschedule *b = forPatient(0, "неважно");
    // These are written to the table after the board was opened and not through it, at three
    // places away from the cell clicked next.
    book(day(5), "09:30", proc, exec, other);
    book(day(20), "10:00", proc, exec, other);
    book(day(1), "09:00", proc, exec, other, 30, false);
    ASSERT_EQ(count(b, 1, 5, 2), 0) << "until the next click the board shows what it read";
    click(b, 6, 1);
    ASSERT_TRUE(prompts.messages().empty());
    EXPECT_EQ(count(b, 1, 6, 1), 1) << "the click's own booking";
    EXPECT_EQ(count(b, 1, 5, 2), 1);
    EXPECT_EQ(count(b, 1, 20, 3), 1);
    EXPECT_EQ(count(b, 1, 1, 1), 1);
    EXPECT_EQ(colour(b, 1, 5, 2), board::CountModel::cellColour(1, 2));
    // A removal elsewhere counts at the next click too, a removal of the board's own here.
    run("DELETE FROM schedule WHERE patcode = ? AND dt LIKE '2012-03-20%'", {other});
    // The other patient joins the cell whose booking the board is about to remove. Starting from
    // the old count of 1 the removal would show 0; the right result is 1.
    book(day(6), "09:00", proc, exec, other);
    click(b, 6, 1, Qt::RightButton);
    ASSERT_TRUE(prompts.messages().empty());
    EXPECT_EQ(count(b, 1, 6, 1), 1) << "the other workstation's booking stays";
    EXPECT_EQ(count(b, 1, 20, 3), 0);
    EXPECT_EQ(count(b, 1, 5, 2), 1);
    EXPECT_FALSE(b->session().cursor("curmainx1").hasPendingChanges());
}

// A booking that another workstation, on a connection of its own, stores inside the board's range counts at
// the board's next click; the grid is told of the cells whose counts changed and of no other.
TEST_P(Actions, AnotherWorkstationsBookingOnItsOwnConnectionCountsAtTheNextClick)
{
    const int other = patient("Орлов Игорь");
    board::frmschedule *b = forPatient(0, "неважно");
    // A connection of its own matters here: the board's connection did not make this change and
    // has to find out about it from the database.
    auto workstation = otherWorkstation();
    support::run(*workstation,
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, ?, ?, 30, 0)",
        {at(5, "09:30"), proc, exec, other});
    ASSERT_EQ(count(b, 1, 5, 2), 0) << "until the next click the board shows what it read";
    // The spy is set up after the board has been filled, so it records just what the click causes.
    QSignalSpy announced(b->setka(1)->model(), &QAbstractItemModel::dataChanged);
    click(b, 12, 3);
    ASSERT_TRUE(prompts.messages().empty());
    EXPECT_EQ(count(b, 1, 12, 3), 1) << "the click's own booking";
    EXPECT_EQ(count(b, 1, 5, 2), 1) << "the other workstation's booking";
    EXPECT_EQ(colour(b, 1, 5, 2), board::CountModel::cellColour(1, 2));
    std::set<std::pair<int, int>> cells; // grid row and column, 1-based as clicked
    for (const QList<QVariant> &signal : std::as_const(announced)) {
        const QModelIndex from = signal.at(0).value<QModelIndex>(), to = signal.at(1).value<QModelIndex>();
        // A signal covers a rectangle of cells, so it is spread into single cells here. The set
        // merges a cell announced twice, while a signal wider than needed adds cells and fails the
        // comparison.
        for (int r = from.row(); r <= to.row(); ++r)
            for (int c = from.column(); c <= to.column(); ++c)
                cells.insert({r + 1, c + 1});
    }
    // The two cells are 09:30 on 5 March, booked elsewhere, and 10:00 on 12 March, the click's
    // own. A repaint of the whole grid would list far more.
    EXPECT_EQ(cells, (std::set<std::pair<int, int>> {{2, 5}, {3, 12}}));
}

// Click after click, with another workstation booking, removing and renaming in between or not at all, the
// whole grid shows what is stored: cells the clicks did not touch included.
TEST_P(Actions, ClickAfterClickTheWholeGridShowsTheStoredCounts)
{
    const int other = patient("Орлов Игорь");
    book(day(8), "10:00", proc, exec, other);
    board::frmschedule *b = forPatient(0, "неважно");
    auto workstation = otherWorkstation();
    const auto elsewhere
        = [&](const QString &statement, const QVariantList &params) { support::run(*workstation, statement, params); };
    const QString insert = QStringLiteral(
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, ?, ?, 30, 0)");
    const QStringList times {QStringLiteral("09:00"), QStringLiteral("09:30"), QStringLiteral("10:00")};
    // Compares all 93 cells, three times by 31 days, with a count taken from schedule, and gives a
    // line for every cell that differs, so that a failure names the cells instead of the first
    // mismatch.
    const auto differences = [&] {
        QStringList out;
        for (int row = 1; row <= times.size(); ++row) {
            for (int d = 1; d <= 31; ++d) {
                // The first 16 characters are date, hour and minute: the seconds play no part in
                // which cell a booking belongs to.
                const int stored = bookings(QStringLiteral("execcode = ? AND proccode = ? AND substr(dt, 1, 16) = ?"),
                    {exec, proc, at(d, times.at(row - 1)).left(16)});
                if (count(b, 1, d, row) != stored)
                    out << QStringLiteral("%1 %2: %3 shown, %4 stored")
                               .arg(d)
                               .arg(times.at(row - 1))
                               .arg(count(b, 1, d, row))
                               .arg(stored);
            }
        }
        return out;
    };
    // One round: what the other workstation does first, then the click on the board that has to
    // take it in.
    struct Step
    {
        const char *what;
        std::function<void()> meanwhile;
        int column, row;
        Qt::MouseButton button;
    };
    const std::vector<Step> steps {
        {"a first booking", [] {}, 12, 3, Qt::LeftButton},
        {"a booking with nothing done elsewhere", [] {}, 13, 3, Qt::LeftButton},
        {"a booking after a booking and a removal elsewhere",
            [&] {
                elsewhere(insert, {at(5, "09:30"), proc, exec, other});
                elsewhere(QStringLiteral("DELETE FROM schedule WHERE patcode = ? AND dt = ?"), {other, at(8, "10:00")});
            },
            14, 1, Qt::LeftButton},
        {"a booking after a rename and a booking of the same cell elsewhere",
            [&] {
                // A rename changes another table than the bookings. It comes together with a
                // booking, so that the refresh has to deal with both at one click.
                elsewhere(QStringLiteral("UPDATE executors SET name = ? WHERE code = ?"),
                    {QStringLiteral("Петрова Анна Сергеевна"), exec});
                // The same cell that is clicked next: with capacity 2 both bookings fit, and the
                // count must come to 2, not to the 1 that the board would reach from what it last
                // read.
                elsewhere(insert, {at(15), proc, exec, other});
            },
            15, 1, Qt::LeftButton},
        {"a removal with nothing done elsewhere", [] {}, 12, 3, Qt::RightButton},
        {"a removal after a booking elsewhere",
            [&] {
                elsewhere(insert, {at(20, "09:30"), proc, exec, other});
            },
            13, 3, Qt::RightButton},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.meanwhile();
        // The steps run on one board in this order and build on each other: the removals at the
        // end take away bookings made by the first two clicks.
        click(b, step.column, step.row, step.button);
        ASSERT_TRUE(prompts.messages().empty());
        EXPECT_EQ(differences(), QStringList());
    }
    EXPECT_EQ(count(b, 1, 15, 1), 2);
    EXPECT_EQ(count(b, 1, 20, 2), 1);
    EXPECT_EQ(count(b, 1, 8, 3), 0);
    // Four clicks booked 12, 13, 14 and 15 March and two removed the 12th and 13th, which leaves
    // the 14th and 15th.
    EXPECT_EQ(bookings("patcode = ?", {pat}), 2);
}

TEST_F(ActionsOnFile, AFirstOpenWhileAnotherProgramHoldsTheFileLeavesNothingHalfOpen)
{
    const int a = patient("А"), c = patient("Б");
    book(day(9), "09:00", proc, exec, a);
    book(day(9), "09:00", proc, exec, c); // 9 March, the series' fifth day, is full
    board::frmschedule *b = forPatient(0, "каждый день");
    {
        // Another process takes the file exclusively, so even reading it fails. The board has not
        // used its schedule table until now, which makes the call below the first open.
        support::OtherProgram holder(path());
        ASSERT_TRUE(holder.run(QStringLiteral("BEGIN EXCLUSIVE;")));
        try {
            b->scheduleTable();
            ADD_FAILURE() << "schedule opened while the file was held";
        } catch (const store::Error &e) {
            EXPECT_EQ(e.number(), store::RecordInUse);
        }
        // The failed open must not leave the table registered as open in the session, or the next
        // use would take it as it is, without the setup that follows opening.
        EXPECT_FALSE(b->session().isOpen(QStringLiteral("schedule")));
        // The hold has to end before the click, which needs the file both to read and to write.
        ASSERT_TRUE(holder.run(QStringLiteral("COMMIT;")));
    }
    // The next use opens the table again, buffered: the series refused on its fifth day stores nothing.
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Исчерпан лимит пациентов.", Warn, Buttons::Ok}}));
    EXPECT_EQ(bookings("patcode = ?", {pat}), 0);
    // Table buffering keeps the rows of a series pending until they are committed together. That
    // is what lets the four days before 9 March be dropped when the fifth is refused.
    EXPECT_EQ(b->scheduleTable().buffering(), store::Buffering::OptimisticTable);
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    EXPECT_EQ(count(b, 1, 5, 1), 0);
}

TEST_P(Actions, SeriesStartedOnSundayOrAgainstAnExistingBookingIsRefused)
{
    book(day(7), "10:00", proc, exec, pat);
    board::frmschedule *b = forPatient(0, "каждый день");
    click(b, 4, 1, Qt::LeftButton, Qt::ControlModifier);
    // The patient's massage on 7 March is at 10:00, another row, yet it stands in the way of a
    // daily series at 09:00, since the frequency looks at days. The series is refused before 5 and
    // 6 March are stored.
    click(b, 5, 1, Qt::LeftButton, Qt::ControlModifier); // the booking two days on breaks the rule at once
    const std::vector<Shown> expected {
        {"Воскресенье-выходной!", Warn, Buttons::Ok}, {"Нарушена частота процедур.", Warn, Buttons::Ok}};
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(bookings(), 1);
}

TEST_P(Actions, CommitsThatFailBecauseAnotherWorkstationHoldsTheTableShowFailureAndRevert)
{
    book(day(6), "09:00", proc, exec, pat);
    board::frmschedule *b = forPatient(0, "неважно");
    auto other = otherWorkstation();
    // Runs one action while the other workstation is inside a write transaction with an update of
    // schedule, then rolls that back, so every action starts from the same stored row and its own
    // failure message.
    auto blocked = [&](auto action) {
        prompts.clear();
        ASSERT_TRUE(support::run(*other, db.sql().beginWriting()));
        support::tryRun(*other, "UPDATE schedule SET money = 1");
        action();
        support::tryRun(*other, "ROLLBACK");
        EXPECT_EQ(shown(), (std::vector<Shown> {{"Неудача", "", Buttons::Ok}}));
    };
    // The four actions are tried in turn: booking, removal, series and removal of a series. After
    // each, the stored rows and the shown count must be what they were before it.
    blocked([&] { click(b, 5, 1); });
    EXPECT_EQ(bookings(), 1);
    EXPECT_EQ(count(b, 1, 5, 1), 0);
    blocked([&] { click(b, 6, 1, Qt::RightButton); });
    EXPECT_EQ(bookings(), 1);
    EXPECT_EQ(count(b, 1, 6, 1), 1);
    blocked([&] { click(b, 12, 2, Qt::LeftButton, Qt::ControlModifier); });
    EXPECT_EQ(bookings(), 1);
    EXPECT_EQ(count(b, 1, 12, 2), 0);
    blocked([&] { click(b, 6, 1, Qt::RightButton, Qt::ControlModifier); });
    EXPECT_EQ(bookings(), 1);
    EXPECT_EQ(count(b, 1, 6, 1), 1);
    // Changes left pending by a failed commit would go out with the next successful one, and the
    // last click would then store more than its own booking.
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    EXPECT_FALSE(b->session().cursor("curmainx1").hasPendingChanges());
    // Once the other workstation is done, the same click books.
    prompts.clear();
    click(b, 5, 1);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings(), 2);
    EXPECT_EQ(count(b, 1, 5, 1), 1);
}

TEST_P(Actions, ACommitThatConflictsWithAnotherWorkstationsChangeShowsFailure)
{
    book(day(6), "09:00", proc, exec, pat);
    board::frmschedule *b = forPatient(0, "неважно");
    // Opening the table now, before the change elsewhere, makes the board's cursor hold the
    // booking's old values.
    store::Cursor &schedule = b->scheduleTable();
    // Another workstation changes the booking after this board has read it and before the removal commits:
    // the board's connection is told of the change only by its data version, which a pending row ignores.
    schedule.goTop();
    schedule.setValue("money", true); // pending, so the row keeps the values it was read with
    run("UPDATE schedule SET length = 99");
    click(b, 6, 1, Qt::RightButton);
    EXPECT_EQ(shown(), (std::vector<Shown> {{"Неудача", "", Buttons::Ok}}));
    // The booking survives with the other workstation's change, and the count, lowered for the
    // removal, is back at 1.
    EXPECT_EQ(bookings(), 1);
    EXPECT_EQ(count(b, 1, 6, 1), 1);
    // The revert after the failure also drops the pending value set above, not just the removal.
    EXPECT_FALSE(schedule.hasPendingChanges());
}

TEST_P(Actions, ARemovalFindsABookingMadeOnAnotherBoardMeanwhile)
{
    board::frmschedule *mine = forPatient(0, "неважно");
    // The table is opened here, before the bookings exist, so that the removal has to look at the
    // data anew and cannot rely on what was read at opening.
    mine->scheduleTable();
    board::frmschedule *other = open(pat);
    click(other, 5, 1);
    click(other, 6, 1);
    ASSERT_EQ(bookings("patcode = ?", {pat}), 2);
    ASSERT_EQ(count(mine, 1, 5, 1), 0) << "a board shows what it read when it opened";
    // The click is on a cell that this board shows as empty. Whether there is something to remove
    // is decided by the stored bookings, not by the displayed count.
    click(mine, 5, 1, Qt::RightButton);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookedDays(pat, proc), QStringList {at(6)});
    click(mine, 6, 1, Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings("patcode = ?", {pat}), 0);
}

// Repeats the parameterised tests for every engine the store offers, with the engine's name in the
// test name. ActionsOnFile stays outside, as it is bound to SQLite.
INSTANTIATE_TEST_SUITE_P(Board, Actions, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
