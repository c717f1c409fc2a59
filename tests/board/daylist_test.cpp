// The executor's day list: its groups and rows from stored bookings and timetables, and the board's Ctrl+P
// that asks for the day and opens the preview.
#include "board/daylist.h"
#include "boardfixture.h"
#include "framework/dialogrunner.h"
#include "framework/printsheet.h"
#include "support/rawsql.h"
#include "support/sheettext.h"

#include <QTextDocument>

#include <functional>

using namespace boardtest;

namespace {

class DayListTest : public BoardTest
{
protected:
    // The parameterized suite below passes its engine here; without an argument the fixture runs
    // on SQLite.
    explicit DayListTest(const support::Engine &engine = support::sqlite()) : BoardTest(engine) { }
    // The dialog handler and the day picker are set through calls that do not belong to this
    // object, and the tests give them lambdas that hold references to locals. Both are reset
    // before the base teardown, so that no later test can call into a finished one.
    void TearDown() override
    {
        framework::DialogRunner::setHandler({});
        board::setDayPicker({});
        BoardTest::TearDown();
    }
};

// On every engine of the store: what the board reads from the database and writes to it.
class DayListTestOnEngines : public DayListTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
    // used here to choose the engine.
    DayListTestOnEngines() : DayListTest(GetParam()) { }
};

INSTANTIATE_TEST_SUITE_P(
    Board, DayListTestOnEngines, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace

TEST_P(DayListTestOnEngines, GroupsEverySlotOfTheDayWithItsBookingsAndFreePlaces)
{
    // One day as stored and as printed. A case is run by calling arrange() against emptied tables
    // and comparing the sheet of the returned executor with expected.
    struct Case
    {
        const char *name;
        std::function<int()> arrange; // returns the executor's code; the day is Monday 5 March
        QList<framework::SheetGroup> expected;
    };
    const QList<Case> cases = {
        {"a day across two procedures, in time order, other days and executors left out",
            [this] {
                const int e = executor("Петрова А. В.");
                const int other = executor("Сидоров К. К.");
                const int massage = procedure("Массаж", 2);
                // A capacity of 0 means no limit: the group's caption then says so instead of
                // counting free places.
                const int bath = procedure("Ванна", 0);
                pair(e, massage);
                pair(e, bath);
                pair(other, massage);
                slot(e, massage, "09:00", 30, day(1));
                slot(e, massage, "10:00", 30, day(1));
                slot(e, bath, "09:30", 20, day(1));
                // The second executor has the same procedure at the same time, and a booking there
                // too. If the sheet did not filter by executor, 09:00 would hold three bookings
                // instead of two.
                slot(other, massage, "09:00", 30, day(1));
                const int ivanov = patient("Иванов И. И.");
                const int petrov = patient("Петров П. П.");
                const int sidorova = patient("Сидорова С. С.");
                // Петров is booked before Иванов but is expected after him, so the rows of a group
                // do not follow the order of booking. The two bookings use up the capacity of 2,
                // hence "0 из 2".
                book(day(5), "09:00", massage, e, petrov, 30);
                // The extra true is what appears as "да" in the row's last column; bookings made
                // without it leave that column blank.
                book(day(5), "09:00", massage, e, ivanov, 30, true);
                book(day(5), "09:30", bath, e, sidorova, 20);
                book(day(5), "09:00", massage, other, sidorova, 30);
                // These two fall on the days either side of the printed one, at a time the
                // timetable offers. The 10:00 group must therefore stay without rows and keep 2 of
                // 2 places free.
                book(day(6), "10:00", massage, e, sidorova, 30);
                book(day(4), "10:00", massage, e, sidorova, 30);
                return e;
            },
            {{"09:00  Массаж — свободно мест: 0 из 2",
                 {{"09:00", "Массаж", "Иванов И. И.", "30", "да"}, {"09:00", "Массаж", "Петров П. П.", "30", ""}}},
                {"09:30  Ванна — мест без ограничения", {{"09:30", "Ванна", "Сидорова С. С.", "20", ""}}},
                {"10:00  Массаж — свободно мест: 2 из 2", {}}}},
        {"the timetable version in force on the day, not an earlier or a later one",
            [this] {
                const int e = executor("Петрова А. В.");
                const int massage = procedure("Массаж", 1);
                pair(e, massage);
                // Three versions start on 1, 5 and 6 March and the sheet is for 5 March. A version
                // counts from its own first day, so 11:00 replaces 09:00 completely, and 12:00 is
                // not yet in force.
                slot(e, massage, "09:00", 30, day(1));
                slot(e, massage, "11:00", 30, day(5));
                slot(e, massage, "12:00", 30, day(6));
                return e;
            },
            {{"11:00  Массаж — свободно мест: 1 из 1", {}}}},
        {"a booking at a time the version in force does not hold",
            [this] {
                const int e = executor("Петрова А. В.");
                const int massage = procedure("Массаж", 3);
                pair(e, massage);
                slot(e, massage, "09:00", 30, day(1));
                // The timetable knows only 09:00, so 08:15 forms a group of its own, with a
                // caption that gives no number of places. It takes nothing from the 09:00 slot,
                // which still shows 3 of 3.
                book(day(5), "08:15", massage, e, patient("Иванов И. И."), 45);
                return e;
            },
            {{"08:15  Массаж — нет в расписании", {{"08:15", "Массаж", "Иванов И. И.", "45", ""}}},
                {"09:00  Массаж — свободно мест: 3 из 3", {}}}},
        {"free places count every booking of the executor at that time, as the booking rule does",
            [this] {
                const int e = executor("Петрова А. В.");
                const int massage = procedure("Массаж", 3);
                const int bath = procedure("Ванна", 2);
                pair(e, massage);
                pair(e, bath);
                slot(e, massage, "09:00", 30, day(1));
                slot(e, bath, "09:00", 30, day(1));
                // One booking for each procedure at the same time makes two for the executor, and
                // both are subtracted from both capacities: 3 - 2 leaves 1 for Массаж, 2 - 2
                // leaves 0 for Ванна. Counting by procedure would give 2 and 1.
                book(day(5), "09:00", massage, e, patient("Иванов И. И."), 30);
                book(day(5), "09:00", bath, e, patient("Петров П. П."), 30);
                return e;
            },
            {{"09:00  Ванна — свободно мест: 0 из 2", {{"09:00", "Ванна", "Петров П. П.", "30", ""}}},
                {"09:00  Массаж — свободно мест: 1 из 3", {{"09:00", "Массаж", "Иванов И. И.", "30", ""}}}}},
        {"an executor without timetables or bookings", [this] { return executor("Петрова А. В."); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rows of the previous case are removed first.
        // Bookings go before the patients, procedures and executors whose codes they carry, so
        // that none is left pointing at a deleted row.
        for (const char *table :
            {"schedule", "graphics", "executors_procedures", "patients", "procedures", "executors"})
            run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        const int e = c.arrange();
        store::DataSession session(*db);
        // The first date is the day listed, the second the date of printing; they differ so that
        // mixing them up would show.
        const framework::Sheet sheet = board::executorDaySheet(session, e, day(5), day(2));
        EXPECT_EQ(support::describeGroups(sheet.groups), support::describeGroups(c.expected));
        // The heading is the same for all cases because each of them returns an executor named
        // Петрова А. В. It is present even when there are no groups.
        EXPECT_EQ(sheet.heading, QStringList({"Исполнитель: Петрова А. В.", "День: Понедельник, 5 марта 2012"}));
        // Emptiness depends on the groups alone: a sheet with only its heading counts as empty.
        EXPECT_EQ(sheet.isEmpty(), c.expected.isEmpty());
    }
}

TEST_P(DayListTestOnEngines, EmptyDaySaysSoInThePrintedDocument)
{
    const int e = executor("Петрова А. В.");
    store::DataSession session(*db);
    const framework::Sheet sheet = board::executorDaySheet(session, e, day(5), day(2));
    // The plain text of the document is enough here, since the test is about the wording and not
    // the layout.
    const QString text = framework::sheetDocument(sheet)->toPlainText();
    EXPECT_TRUE(text.contains("На этот день у исполнителя нет ни приема по расписанию, ни записей."))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Дата печати: 02.03.2012")) << text.toStdString();
}

TEST_P(DayListTestOnEngines, CtrlPAsksForTheDayFromTodayAndPreviewsTheActivePageExecutor)
{
    const int first = executor("Петрова А. В.");
    const int second = executor("Сидоров К. К.");
    const int massage = procedure("Массаж", 2);
    pair(first, massage);
    pair(second, massage);
    slot(first, massage, "09:00", 30, day(1));
    slot(second, massage, "10:00", 30, day(1));
    // The only booking belongs to the second executor and lies on 7 March, not on the run's today.
    // It can appear in the preview only if both the active page and the picked day are respected.
    book(day(7), "10:00", massage, second, patient("Иванов И. И."), 30);
    board::frmschedule *b = open();
    ASSERT_EQ(b->pageCount(), 2);
    b->pgfexecproc()->setActivePage(2);

    QList<QDate> asked;
    // Stands in for the question about the day: it records the date offered and answers 7 March at
    // once, so nothing waits for a person.
    board::setDayPicker([&](QWidget *caller, const QDate &start) {
        EXPECT_EQ(caller, b);
        asked.append(start);
        return day(7);
    });
    QString previewed;
    QString title;
    // Receives the preview in place of running it. The text and title are copied out here because
    // the checks come after the key press, when the dialog may be gone.
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto *preview = qobject_cast<framework::SheetPreview *>(&d);
        // ASSERT_NE cannot be used in a lambda that returns int, as it returns without a value;
        // hence the EXPECT and the separate check of the pointer.
        EXPECT_NE(preview, nullptr);
        if (preview) {
            previewed = preview->document().toPlainText();
            title = preview->windowTitle();
        }
        return int(QDialog::Rejected);
    });
    // Keyboard focus and window shortcuts work only in an active window, and activation is
    // asynchronous, so the test waits for it before pressing keys.
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    b->setka(2)->setFocus();
    QTest::keyClick(b->setka(2), Qt::Key_P, Qt::ControlModifier);
    // The picker starts at the run's today, the day the fixture started it for, not the clock's.
    ASSERT_NE(day(1), QDate::currentDate());
    // Comparing the whole list also proves that the day was asked for exactly once.
    EXPECT_EQ(asked, QList<QDate>({day(1)}));
    EXPECT_EQ(title, QStringLiteral("Список пациентов на день"));
    EXPECT_TRUE(previewed.contains("Исполнитель: Сидоров К. К.")) << previewed.toStdString();
    EXPECT_TRUE(previewed.contains("День: Среда, 7 марта 2012")) << previewed.toStdString();
    EXPECT_TRUE(previewed.contains("Иванов И. И.")) << previewed.toStdString();
    EXPECT_TRUE(previewed.contains("10:00  Массаж — свободно мест: 1 из 2")) << previewed.toStdString();
    // Петрова is the executor of the first page, which was not active.
    EXPECT_FALSE(previewed.contains("Петрова")) << previewed.toStdString();
}

TEST_P(DayListTestOnEngines, BookingsOfAnotherWorkstationAreListedAndItsDeletionsGone)
{
    const int e = executor("Петрова А. В.");
    const int massage = procedure("Массаж", 2);
    pair(e, massage);
    slot(e, massage, "09:00", 30, day(1));
    const int ivanov = patient("Иванов И. И.");
    book(day(5), "09:00", massage, e, ivanov, 30);
    // This session stays open and is used for both sheets. Rows it might have kept from the first
    // reading would show up in the second.
    store::DataSession session(*db);
    // value(0) gives an empty group when there is none, so a missing group fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(board::executorDaySheet(session, e, day(5), day(2)).groups.value(0).rows.size(), 1);

    const std::unique_ptr<store::Database> other = otherWorkstation();
    clinic::defineTables(*other);
    // The change is made with plain SQL on a second connection, so the first session is not told
    // of it. One guest is replaced by another in the same slot, which leaves the number of
    // bookings at one.
    support::run(*other, "DELETE FROM schedule WHERE patcode = ?", {ivanov});
    support::run(*other,
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, ?, ?, ?, ?)",
        {store::codec::slotText(day(5), "09:00"), massage, e, patient("Петров П. П."), 30, 0});
    const framework::Sheet after = board::executorDaySheet(session, e, day(5), day(2));
    // The lines below index the first group, so the test has to stop here if it is not there.
    ASSERT_EQ(after.groups.size(), 1);
    EXPECT_EQ(after.groups[0].caption, QStringLiteral("09:00  Массаж — свободно мест: 1 из 2"));
    EXPECT_EQ(after.groups[0].rows, QList<QStringList>({{"09:00", "Массаж", "Петров П. П.", "30", ""}}));
}
