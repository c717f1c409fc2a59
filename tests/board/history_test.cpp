// The history window of a board cell and of a guest, driven as a person would: what the journal lists after a
// booking, a removal and an edit of the guest, and the restoring of a removed booking through the rules.
#include "beforewriting.h"
#include "board/countgrid.h"
#include "board/historywindow.h"
#include "boardfixture.h"
#include "clinic/data/clinicdata.h"
#include "framework/dialogrunner.h"
#include "store/cursor.h"
#include "support/rawsql.h"

#include <QPushButton>
#include <QTableWidget>

using namespace boardtest;
using framework::Answer;
using framework::Buttons;

namespace {

// The texts of the window's list, line by line, its columns joined by " | ".
QStringList linesOf(const board::HistoryWindow &w)
{
    QStringList out;
    const QTableWidget *list = w.list();
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        // Column 0 holds the time of the journal entry, which differs from run to run. It is left
        // out so that the lines can be compared with fixed text.
        for (int c = 1; c < list->columnCount(); ++c)
            cells << list->item(r, c)->text();
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

// Executor "Петрова Анна" gives "Массаж" (capacity 2) at 09:00 and 09:30; the guest's voucher covers March.
class HistoryFixture : public BoardTest
{
protected:
    explicit HistoryFixture(const support::Engine &engine) : BoardTest(engine) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 2);
        pair(exec, proc);
        slot(exec, proc, "09:00", 30, day(1, 1));
        slot(exec, proc, "09:30", 30, day(1, 1));
        // The voucher runs to the last minute of March, so clicks on 5 March raise no question
        // about it unless a test shortens it.
        pat = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
        prescribe(pat, proc);
        // The journal names the writer as login and workstation. The expected text is built from
        // the same engine's writer, because it depends on where the tests run.
        const store::Writer w = db->engine().writer();
        who = w.login + QStringLiteral(", ") + w.workstation;
    }
    void TearDown() override
    {
        // Handlers set by the tests refer to their locals, so the last one is dropped before the
        // base fixture is torn down.
        framework::DialogRunner::setHandler({});
        BoardTest::TearDown();
    }

    // The guest booked into 5 March at 09:00 by a click and removed by a right click on the same cell.
    board::frmschedule *bookedAndRemoved()
    {
        board::frmschedule *b = open(pat, {1800, 600});
        // Column 5 is 5 March and row 1 is 09:00. The left button books and the right one removes,
        // so the schedule ends up empty while the journal has two entries for the cell.
        click(b, 5, 1);
        click(b, 5, 1, Qt::RightButton);
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(bookings(), 0);
        return b;
    }

    // Opens the cell's history with Ctrl and the middle button, as the legend says, and runs `inside` on it.
    void cellHistory(
        board::frmschedule *b, int column, int row, const std::function<void(board::HistoryWindow &)> &inside)
    {
        int opened = 0;
        // The handler takes the place of the dialog's own loop, so `inside` runs to its end before
        // the click below returns. A failed ASSERT in `inside` leaves only that function; the rest
        // of the test goes on.
        framework::DialogRunner::setHandler([&](QDialog &d) {
            ++opened;
            auto *w = qobject_cast<board::HistoryWindow *>(&d);
            EXPECT_NE(w, nullptr);
            if (!w)
                return int(QDialog::Rejected);
            // The window has to be shown before `inside` runs, because restoreLine() finds its
            // place to click from the list's geometry.
            d.show();
            inside(*w);
            d.close();
            return int(QDialog::Accepted);
        });
        click(b, column, row, Qt::MiddleButton, Qt::ControlModifier);
        EXPECT_EQ(opened, 1) << "Ctrl + middle button opens the cell's history";
        // The handler holds references to `opened` and `inside`, which end with this call.
        framework::DialogRunner::setHandler({});
    }

    // Chooses the line with a click on it and presses "Восстановить запись".
    static void restoreLine(board::HistoryWindow &w, int line)
    {
        QTableWidget *list = w.list();
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(line, 3)).center());
        // If the click chose another line or the button is disabled, the helper returns here
        // without pressing anything. Callers notice it by the booking that is not there.
        ASSERT_EQ(list->currentRow(), line);
        ASSERT_TRUE(w.restoreButton()->isEnabled());
        ASSERT_EQ(w.restoreButton()->text(), QStringLiteral("Восстановить запись"));
        QTest::mouseClick(w.restoreButton(), Qt::LeftButton);
    }

    // Counts only this guest's bookings of one slot, by default the cell used throughout. In
    // contrast, bookings() without a condition counts the whole schedule, other guests included.
    int mine(int d = 5, const QString &time = QStringLiteral("09:00"))
    {
        return bookings("patcode = ? AND dt = ?", {pat, store::codec::slotText(day(d), time)});
    }

    int exec = 0, proc = 0, pat = 0;
    QString who;
    // Both texts start after the writer's column, so tests put `who` in front. A booking and its
    // removal differ only in the word for the action, the values being the same.
    const QString booking = QStringLiteral("Расписание | записан | Сидорова Мария; Массаж; Петрова Анна; "
                                           "05.03.2012 09:00:00; 30 мин; бесплатная");
    const QString removal = QStringLiteral("Расписание | удален | Сидорова Мария; Массаж; Петрова Анна; "
                                           "05.03.2012 09:00:00; 30 мин; бесплатная");
};

class History : public HistoryFixture, public ::testing::WithParamInterface<support::Engine>
{
protected:
    History() : HistoryFixture(GetParam()) { }
};

TEST_P(History, TheCellListsItsBookingAndRemovalNewestFirstAndNothingOfOtherCells)
{
    // The second guest supplies entries that differ from the examined cell in one coordinate each:
    // 09:30 on the same day, and 09:00 on the next.
    const int other = patient("Орлов Игорь", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
    prescribe(other, proc);
    board::frmschedule *b = bookedAndRemoved();
    {
        // The second board lives only in this block, so it is destroyed before the history is
        // opened from the first.
        auto theirs = std::make_unique<board::frmschedule>(other);
        theirs->resize(1800, 600);
        theirs->load();
        theirs->show();
        theirs->buildAllPages();
        click(theirs.get(), 5, 2); // 09:30: another cell
        click(theirs.get(), 6, 1); // 6 March: another day
    }
    ASSERT_TRUE(shown().empty());
    cellHistory(b, 5, 1, [&](board::HistoryWindow &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("История ячейки: Петрова Анна, Массаж, 05.03.2012 09:00"));
        QStringList headers;
        for (int c = 0; c < w.list()->columnCount(); ++c)
            headers << w.list()->horizontalHeaderItem(c)->text();
        EXPECT_EQ(headers, QStringList({"Время", "Кто", "Раздел", "Что", "Значения"}));
        EXPECT_EQ(linesOf(w), QStringList({who + " | " + removal, who + " | " + booking}));
        // The time that linesOf() leaves out is checked here. It comes from the real clock, not
        // from the March day of the test data, so it is compared with now and given a minute's
        // tolerance.
        const QDateTime when = QDateTime::fromString(w.list()->item(0, 0)->text(), "dd.MM.yyyy hh:mm:ss");
        EXPECT_TRUE(when.isValid()) << w.list()->item(0, 0)->text().toStdString();
        EXPECT_LE(qAbs(when.secsTo(QDateTime::currentDateTime())), 60);
        // The newest line is chosen as the window opens, so a removal on top can be restored
        // without clicking it first.
        EXPECT_EQ(w.list()->currentRow(), 0);
        EXPECT_TRUE(w.restoreButton()->isEnabled()) << "a removal can be restored";
        w.list()->setCurrentCell(1, 0);
        EXPECT_FALSE(w.restoreButton()->isEnabled()) << "a booking cannot";
    });
    EXPECT_TRUE(shown().empty());
}

TEST_P(History, CtrlF3OpensTheHistoryOfTheCellInTheFrame)
{
    board::frmschedule *b = bookedAndRemoved();
    board::CountGrid *grid = b->setka(1)->grid();
    grid->setFocus();
    // The cursor takes the row first and then the column, the reverse of click(): (1, 5) here is
    // the cell that click(b, 5, 1) hits.
    grid->setCursorCell(1, 5);
    QString title;
    QStringList lines;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        title = d.windowTitle();
        lines = linesOf(static_cast<board::HistoryWindow &>(d));
        return int(QDialog::Accepted);
    });
    // The handler has run by the time keyClick() returns, so title and lines are already filled in
    // for the checks.
    QTest::keyClick(grid, Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(title, QStringLiteral("История ячейки: Петрова Анна, Массаж, 05.03.2012 09:00"));
    EXPECT_EQ(lines, QStringList({who + " | " + removal, who + " | " + booking}));
    EXPECT_TRUE(shown().empty()) << "the cell's state is F3's alone";
}

TEST_P(History, TheGuestListsTheEditsOfTheGuestFieldByFieldAndTheBookings)
{
    bookedAndRemoved();
    {
        store::DataSession s(*db);
        store::Cursor &p = s.open("patients");
        // The edits are buffered until commit(), so both fields are stored together. The journal
        // is still expected to give a line to each changed field.
        p.setBuffering(store::Buffering::OptimisticTable);
        // The test has stored only one guest, so the first row is the one to edit.
        p.goTop();
        p.setValue("name", "Сидорова-Ким Мария");
        p.setValue("endtime", QDateTime(day(30), QTime(12, 0)));
        ASSERT_TRUE(p.commit().ok());
    }
    QStringList lines;
    QString title;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto &w = static_cast<board::HistoryWindow &>(d);
        title = w.windowTitle();
        lines = linesOf(w);
        EXPECT_FALSE(w.restoreButton()->isEnabled()) << "an edit of the guest is not a removed booking";
        return int(QDialog::Accepted);
    });
    // The handler closes the window without restoring anything, and the call is expected to return
    // false.
    EXPECT_FALSE(board::showPatientHistory(*db, pat));
    EXPECT_EQ(title, QStringLiteral("История изменений: Сидорова-Ким Мария"));
    // The booking and removal were journaled before the guest was renamed, yet they are expected
    // under the new name: the list shows the guest's current name there. Only the line about the
    // edit itself keeps the old one.
    EXPECT_EQ(lines,
        QStringList({who + " | Пациент | изменено поле «Ф.И.О.» | Сидорова Мария → Сидорова-Ким Мария",
            who + " | Пациент | изменено поле «Конец путевки» | 31.03.2012 23:59:00 → 30.03.2012 12:00:00",
            who + " | " + QString(removal).replace("Сидорова Мария", "Сидорова-Ким Мария"),
            who + " | " + QString(booking).replace("Сидорова Мария", "Сидорова-Ким Мария")}));
    EXPECT_TRUE(shown().empty());
}

// Declared ahead because the two types need each other: RestoreCase holds a function that takes a
// Restoration, and Restoration is parameterized by RestoreCase.
class Restoration;

// A restoration as the user meets it: the rules of a click, their questions answered, the booking stored or not.
struct RestoreCase
{
    const char *name;
    std::function<void(Restoration &)> meanwhile; // what is stored between the removal and the restoration
    // Answers are given to the questions in order; a plain refusal needs none, so those cases
    // leave the list empty.
    std::vector<Answer> answers;
    std::vector<Shown> expected;
    int stored; // the guest's bookings of the cell afterwards
};

// The texts come in two kinds. Capacity and voucher are questions with OK and Cancel, and OK lets
// the booking through; the overlap and the guest already in the cell have only OK and refuse it.
const Shown CapacityQuestion {QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?"), Warn, Buttons::OkCancel};
const Shown VoucherQuestion {QStringLiteral("Путевка будет просрочена. Все равно добавить?"), Warn, Buttons::OkCancel};
const Shown Overlap {QStringLiteral("Пересечение с другими процедурами!"), Warn, Buttons::Ok};
const Shown InCell {QStringLiteral("Здесь уже есть этот пациент!"), Warn, Buttons::Ok};

class Restoration : public HistoryFixture, public ::testing::WithParamInterface<support::OnEngine<RestoreCase>>
{
protected:
    Restoration() : HistoryFixture(GetParam().engine) { }
    const RestoreCase &testCase() const { return GetParam().value; }

public:
    // Two other guests take both places of the slot, so the restored booking would be the third in
    // a capacity of 2. These helpers are public because the lambdas of the case table call them
    // from outside the class.
    void fillTheSlot()
    {
        for (const char *name : {"Орлов Игорь", "Котов Олег"})
            book(day(5), "09:00", proc, exec, patient(name));
    }
    // The voucher now ends at 23:59 on 4 March, a minute before the day of the removed booking
    // begins.
    void endTheVoucherBefore() { run("UPDATE patients SET endtime = '2012-03-04 23:59:00' WHERE code = ?", {pat}); }
    void bookAnotherProcedureThen()
    {
        const int bath = procedure("Ванна", 0);
        // 09:15 lies inside the massage's 09:00 to 09:30. The bath has no limit of places and a
        // time of its own, so the overlap is the only rule left to object.
        book(day(5), "09:15", bath, exec, pat);
    }
    void bookTheCellAgain() { book(day(5), "09:00", proc, exec, pat); }
};

// `stored` counts whatever this guest has in the cell, not just the restoration: in the last case
// the 1 is the booking made in between, and the restoration adds none.
const std::vector<RestoreCase> restoreCases = {
    {"books", nullptr, {}, {}, 1},
    {"capacity_asked_cancel_books_nothing", [](Restoration &f) { f.fillTheSlot(); }, {Answer::Cancel},
        {CapacityQuestion}, 0},
    {"capacity_asked_ok_books", [](Restoration &f) { f.fillTheSlot(); }, {Answer::Ok}, {CapacityQuestion}, 1},
    {"voucher_asked_ok_books", [](Restoration &f) { f.endTheVoucherBefore(); }, {Answer::Ok}, {VoucherQuestion}, 1},
    {"voucher_asked_cancel_books_nothing", [](Restoration &f) { f.endTheVoucherBefore(); }, {Answer::Cancel},
        {VoucherQuestion}, 0},
    {"overlap_refused", [](Restoration &f) { f.bookAnotherProcedureThen(); }, {}, {Overlap}, 0},
    {"booked_again_since_refused", [](Restoration &f) { f.bookTheCellAgain(); }, {}, {InCell}, 1},
};

TEST_P(Restoration, TheRemovedBookingIsBookedAgainThroughTheRulesOfAClick)
{
    board::frmschedule *b = bookedAndRemoved();
    // The first case has no function here, and calling an empty std::function would throw.
    if (testCase().meanwhile)
        testCase().meanwhile(*this);
    prompts.acceptBeyondScript(false);
    prompts.script(testCase().answers);
    QStringList after;
    bool restored = false;
    cellHistory(b, 5, 1, [&](board::HistoryWindow &w) {
        ASSERT_EQ(linesOf(w).value(0), who + " | " + removal);
        restoreLine(w, 0);
        // Read while the window is still open, so this also checks that the list is refreshed
        // after a restoration.
        after = linesOf(w);
        restored = w.restoredAny();
    });
    EXPECT_EQ(shown(), testCase().expected);
    EXPECT_EQ(mine(), testCase().stored);
    // A booking is expected when nothing was asked, or when the one question was answered with OK.
    // An overlap shows a message and has no answers, so it gives false, as does Cancel.
    const bool booked = testCase().expected.empty() || testCase().answers == std::vector<Answer> {Answer::Ok};
    EXPECT_EQ(restored, booked);
    if (booked) {
        // The removal stays in the list after it has been restored; the journal only grows, here
        // from two lines to three.
        EXPECT_EQ(after, QStringList({who + " | " + booking, who + " | " + removal, who + " | " + booking}))
            << "the restoration is a new booking, on top";
        // The cell counts all guests, so the number is taken from the table instead of being
        // fixed: 1 in the plain case, 3 when two others had filled the slot.
        EXPECT_EQ(count(b, 1, 5, 1), bookings("dt = ?", {store::codec::slotText(day(5), "09:00")}))
            << "the board's cell counts the booking restored";
    } else {
        EXPECT_EQ(after, QStringList({who + " | " + removal, who + " | " + booking})) << "nothing new in the journal";
    }
}

// Another workstation stores a booking of the cell between the restoration's check and its commit: the commit
// decides the rules again under its lock, and refuses or asks as the check would have.
struct Meanwhile
{
    const char *name;
    bool sameGuest; // the other workstation books this guest into the cell, else fills the slot with others
    std::vector<Answer> answers;
    std::vector<Shown> expected;
    int total; // bookings of the cell afterwards
};

// GoogleTest finds this by its name and uses it for the parameter in its messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const Meanwhile &m, std::ostream *os)
{
    *os << m.name;
}

class RestorationRace : public HistoryFixture, public ::testing::WithParamInterface<Meanwhile>
{
protected:
    // The suite runs on SQLite alone, because the moment before writing is caught through the
    // session's SQLite handle.
    RestorationRace() : HistoryFixture(support::sqlite()) { }
};

TEST_P(RestorationRace, WhatAnotherWorkstationBookedBeforeTheCommitIsJudgedInsideIt)
{
    const Meanwhile &m = GetParam();
    board::frmschedule *b = bookedAndRemoved();
    // The guests are stored beforehand, so that the other workstation's step consists of bookings
    // and nothing else.
    const int a = patient("Орлов Игорь"), c = patient("Котов Олег");
    prompts.acceptBeyondScript(false);
    prompts.script(m.answers);
    // Starts as true so that the refused case cannot pass merely because the window was never
    // opened.
    bool restored = true;
    cellHistory(b, 5, 1, [&](board::HistoryWindow &w) {
        // Lives only while the line is restored, and makes the other bookings at the moment the
        // window's session is about to write. The restoration's first check has then seen a free
        // cell.
        BeforeWriting moment(support::sessionSqlite(w.session()), [&] {
            for (int guest : m.sameGuest ? std::vector<int> {pat} : std::vector<int> {a, c})
                book(day(5), "09:00", proc, exec, guest);
        });
        restoreLine(w, 0);
        EXPECT_TRUE(moment.ran()) << "the check passed before the other workstation booked";
        restored = w.restoredAny();
    });
    EXPECT_EQ(shown(), m.expected);
    // One in both cases, for different reasons: either the other workstation's booking of this
    // guest, with the restoration refused, or the restoration itself, accepted with OK.
    EXPECT_EQ(mine(), 1);
    EXPECT_EQ(bookings(), m.total);
    EXPECT_EQ(restored, !m.sameGuest);
}

INSTANTIATE_TEST_SUITE_P(Board, RestorationRace,
    ::testing::Values(Meanwhile {"same_guest_refused", true, {}, {InCell}, 1},
        Meanwhile {"slot_filled_asked_ok", false, {Answer::Ok}, {CapacityQuestion}, 3}),
    [](const ::testing::TestParamInfo<Meanwhile> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Board, History, ::testing::ValuesIn(support::storeEngines()), support::engineName);
// Each parameter carries an engine and a case; the fixture's constructor takes the first and
// testCase() the second.
INSTANTIATE_TEST_SUITE_P(
    Board, Restoration, ::testing::ValuesIn(support::onEngines(restoreCases)), support::namedOnEngine<RestoreCase>());

} // namespace
