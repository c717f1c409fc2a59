// The executor load overview: the rows, their loads and order from the versions in force day by day, and
// `defaulttab` from the row left selected in the list, shown through the dialog runner as a person sees it.
#include "board/prelude.h"
#include "boardfixture.h"
#include "framework/dialogrunner.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"

#include <QDialog>
#include <QHeaderView>

using namespace boardtest;

// QString lives in the global namespace, so this must too for GoogleTest to find it. The quotes
// make blanks visible, such as the single space expected of an empty list.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Declared ahead because each needs the other: Case names the fixture in its function pointer, and
// the fixture takes Case as its parameter.
class PreludeTest;

// One case: the world it builds (executors, procedures, timetables, the patient's prescriptions, bookings),
// the rows the list shows as "procedure | executor | load", the row clicked before the list is closed
// (-1: none) and the `defaulttab` that follows.
struct Case
{
    const char *name;
    // A plain function pointer, so the lambdas below cannot capture and reach the world only
    // through t. That is why the fixture makes its helpers public.
    void (*build)(PreludeTest &t);
    QStringList rows;
    int pick;
    QString defaulttab;
};

// The working period: Thursday 1 to Tuesday 6 March 2012, Sunday the 4th among them: five working days.
class PreludeTest : public BoardTest, public ::testing::WithParamInterface<support::OnEngine<Case>>
{
public:
    PreludeTest() : BoardTest(GetParam().engine) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        // Both ends belong to the period. With one place a day it holds five places, so each
        // booking that counts adds 20 per cent.
        clinic::globals().statdate0 = day(1);
        clinic::globals().statdate1 = day(6);
        pat = patient(QStringLiteral("Сидорова Мария"));
        other = patient(QStringLiteral("Орлов Игорь"));
    }
    void TearDown() override
    {
        // The handler is shared by the whole program and holds references to the test's local
        // variables, so it must be gone before another test can open a dialog.
        framework::DialogRunner::setHandler({});
        BoardTest::TearDown();
    }

    // A procedure given by an executor at one time from 1 January, prescribed to the patient.
    std::pair<int, int> given(const QString &exec, const QString &proc, int peoples, const QString &time = "09:00")
    {
        // The result is the executor first, then the procedure, while book() takes them the other
        // way round. The timetable starts well before the period, so it is in force on all its
        // days.
        const int e = executor(exec);
        const int p = procedure(proc, peoples);
        pair(e, p);
        slot(e, p, time, 30, day(1, 1));
        prescribe(pat, p);
        return {e, p};
    }
    // Bookings of other guests at the time on each of the days.
    void booked(std::pair<int, int> ep, const QString &time, std::initializer_list<int> days)
    {
        // A day listed twice is booked twice, which is how the cases go past the capacity.
        for (int d : days)
            book(day(d), time, ep.second, ep.first, other);
    }

    void bookAt(const QString &stored, std::pair<int, int> ep)
    {
        // Writes the start just as given, so that a case can store seconds, which the other
        // bookings here do not have.
        run("INSERT INTO schedule VALUES (?, ?, ?, ?, 30, 0)", {stored, ep.second, ep.first, other});
    }

    using BoardTest::executor;
    using BoardTest::pair;
    using BoardTest::prescribe;
    using BoardTest::procedure;
    using BoardTest::slot;
    int pat = 0;
    int other = 0;
};

// The list is built on the first call and handed out by reference, so both iterators taken at the
// instantiation belong to the same list.
const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"BookingsPastTheCapacityGiveMoreThanAHundred",
            [](PreludeTest &t) {
                // Five places and seven bookings, as the 1st and 2nd are booked twice: 7 / 5 is
                // 140 per cent, and the load is not cut at 100.
                const auto ep = t.given("Петрова Анна", "Массаж", 1);
                t.booked(ep, "09:00", {1, 2, 3, 5, 6, 1, 2});
            },
            {"Массаж | Петрова Анна | 140"}, -1, "Петрова Анна Массаж"},
        {"SundaysAddNothingToTheCapacityNorToTheBookings",
            [](PreludeTest &t) {
                // Two places on five days make 10. Both bookings of Sunday the 4th are left out,
                // so one remains: 10 per cent.
                const auto ep = t.given("Петрова Анна", "Массаж", 2);
                t.booked(ep, "09:00", {4, 4, 5});
            },
            {"Массаж | Петрова Анна | 10"}, -1, "Петрова Анна Массаж"},
        {"HalvesAreRoundedAwayFromZero",
            [](PreludeTest &t) {
                // 5 of 40 is 12.5, which must become 13; rounding to the even number would give
                // 12. 1 of 15 is 6.67 and becomes 7.
                const auto ep = t.given("Петрова Анна", "Массаж", 8); // 40 places in the period
                t.booked(ep, "09:00", {1, 2, 3, 5, 6});
                const auto third = t.given("Котов Иван", "Ванна", 3); // 15 places
                t.booked(third, "09:00", {1});
            },
            {"Ванна | Котов Иван | 7", "Массаж | Петрова Анна | 13"}, -1, "Котов Иван Ванна"},
        {"AProcedureNobodyGivesOrWithoutATimetableHasNoRow",
            [](PreludeTest &t) {
                // Only this pair gets a row. The mud has no executor, Kotov has no timetable for
                // the bath, and Lebedeva's begins on the 7th, a day after the period ends.
                t.given("Петрова Анна", "Массаж", 1);
                t.prescribe(t.pat, t.procedure("Грязи"));
                const int idle = t.executor("Котов Иван");
                const int bath = t.procedure("Ванна");
                t.pair(idle, bath);
                t.prescribe(t.pat, bath);
                // A timetable that begins only after the period.
                const int late = t.executor("Лебедева Ольга");
                t.pair(late, bath);
                t.slot(late, bath, "09:00", 30, day(7));
            },
            {"Массаж | Петрова Анна | 0"}, -1, "Петрова Анна Массаж"},
        {"NoPrescriptionsGiveAnEmptyListAndASingleSpace",
            [](PreludeTest &t) {
                // Another guest's prescription only.
                const int e = t.executor("Петрова Анна");
                // The procedure has an executor and a timetable, so only the missing prescription
                // of the patient can keep it off the list. The tab name is still overwritten, with
                // a single space.
                const int p = t.procedure("Массаж");
                t.pair(e, p);
                t.slot(e, p, "09:00", 30, day(1, 1));
                t.prescribe(t.other, p);
            },
            {}, -1, " "},
        {"TheSecondRowOfAProcedureChosenNamesItsExecutor",
            [](PreludeTest &t) {
                const auto a = t.given("Петрова Анна", "Массаж", 1);
                t.booked(a, "09:00", {1, 2});
                // The leading blanks are shown in the list but trimmed in `defaulttab`. Row 1 is
                // the second one, as rows count from 0.
                const int b = t.executor("  Котов Иван");
                t.pair(b, a.second);
                t.slot(b, a.second, "10:00", 30, day(1, 1));
            },
            {"Массаж | Петрова Анна | 40", "Массаж |   Котов Иван | 0"}, 1, "Котов Иван Массаж"},
        {"BookingsAtATimeTheVersionInForceDoesNotHoldAreNotCounted",
            [](PreludeTest &t) {
                // 09:00 holds on the 1st to 3rd and 10:00 on the 5th and 6th, so there are still
                // five places. Only the 09:00 of the 2nd and the 10:00 of the 5th count: 2 / 5 is
                // 40.
                const auto ep = t.given("Петрова Анна", "Массаж", 1);
                t.slot(ep.first, ep.second, "10:00", 30, day(5)); // from Monday only 10:00
                t.booked(ep, "09:00", {2, 5}); // held on the 2nd, no longer on the 5th
                t.booked(ep, "10:00", {1, 5}); // not yet on the 1st, held on the 5th
                t.booked(ep, "11:00", {2}); // never held
            },
            {"Массаж | Петрова Анна | 40"}, -1, "Петрова Анна Массаж"},
        {"AStartCountsAtItsSlotWhateverItsSeconds",
            [](PreludeTest &t) {
                // All three bookings count, 3 / 5 being 60. The seconds are dropped, not rounded:
                // 09:00:59 rounded to the minute would be 09:01 and miss the slot.
                const auto ep = t.given("Петрова Анна", "Массаж", 1);
                t.booked(ep, "09:00", {1});
                t.bookAt(QStringLiteral("2012-03-01 09:00:45"), ep);
                t.bookAt(QStringLiteral("2012-03-02 09:00:59"), ep);
            },
            {"Массаж | Петрова Анна | 60"}, -1, "Петрова Анна Массаж"},
        {"ProceduresByNameTheBusiestFirstThenByExecutorName",
            [](PreludeTest &t) {
                // The bath comes first by name, then massage by falling load. Belov and Yakovleva
                // tie at 0 and are created in reverse order, so only sorting by name puts Belov
                // first.
                const auto massage = t.given("Петрова Анна", "Массаж", 1);
                for (const char *name : {"Яковлева Инна", "Белов Олег"}) {
                    const int e = t.executor(QString::fromUtf8(name));
                    t.pair(e, massage.second);
                    t.slot(e, massage.second, "09:00", 30, day(1, 1));
                }
                t.booked(massage, "09:00", {1});
                const auto bath = t.given("Котов Иван", "Ванна", 1);
                t.booked(bath, "09:00", {1, 2, 3});
            },
            {"Ванна | Котов Иван | 60", "Массаж | Петрова Анна | 20", "Массаж | Белов Олег | 0",
                "Массаж | Яковлева Инна | 0"},
            2, "Белов Олег Массаж"},
        {"AProcedurePrescribedTwiceStillGivesOneRowPerExecutor",
            [](PreludeTest &t) {
                // The second prescription must neither repeat the row nor count the booking again,
                // which would give 40.
                const auto ep = t.given("Петрова Анна", "Массаж", 1);
                t.prescribe(t.pat, ep.second, 5, "через день");
                t.booked(ep, "09:00", {1});
            },
            {"Массаж | Петрова Анна | 20"}, -1, "Петрова Анна Массаж"},
        {"AProcedureWithoutALimitShowsItsBookings",
            [](PreludeTest &t) {
                // Capacity 0 means no limit, so there is nothing to divide by and the number of
                // bookings stands in place of the percentage. Petrova's 3 go before Kotov's 0,
                // though his name sorts first.
                const auto pool = t.given("Петрова Анна", "Бассейн", 0);
                t.booked(pool, "09:00", {1, 1, 2});
                const int e = t.executor("Котов Иван");
                t.pair(e, pool.second);
                t.slot(e, pool.second, "11:00", 30, day(1, 1));
            },
            {"Бассейн | Петрова Анна | без ограничения, записей: 3",
                "Бассейн | Котов Иван | без ограничения, записей: 0"},
            -1, "Петрова Анна Бассейн"},
    };
    return all;
}

TEST_P(PreludeTest, ListsTheLoadsAndSetsDefaulttabFromTheChosenRow)
{
    const Case &c = GetParam().value;
    c.build(*this);
    // A value that no case expects, so a run that leaves `defaulttab` alone fails.
    clinic::globals().defaulttab = QStringLiteral("before");

    store::DataSession session(*db);
    // One table is open and current beforehand, which gives the checks at the end something to
    // compare with.
    session.open(clinic::table::patients);
    int shown = 0;
    // Stands in for the person at the dialog: it runs inside prelude(), reads the list, may click
    // a row, and closes the window. The locals it refers to are therefore still alive.
    framework::DialogRunner::setHandler([&](QDialog &d) {
        ++shown;
        auto *list = qobject_cast<framework::ListWindow *>(&d);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Загруженность исполнителей"));
        framework::RecordGrid *grid = list->grid();
        QStringList headers;
        for (int col = 0; col < grid->model()->columnCount(); ++col) {
            if (!grid->isColumnHidden(col))
                headers << grid->model()->headerData(col, Qt::Horizontal).toString();
        }
        EXPECT_EQ(headers, QStringList({"Процедура", "Исполнитель", "Занятость%"}));
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            // Starts at 1 because column 0 is not among the three shown.
            for (int col = 1; col <= 3; ++col)
                cells << grid->model()->index(r, col).data().toString();
            rows << cells.join(QStringLiteral(" | "));
        }
        EXPECT_EQ(rows, c.rows);
        d.show();
        if (c.pick >= 0) {
            // The position of a cell is known only once the dialog is shown and laid out, so the
            // click comes after show(). With no click, the expected name is that of the first row.
            const QRect cell = grid->visualRect(grid->model()->index(c.pick, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        d.close();
        return d.result();
    });
    board::prelude(session, pat);

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(clinic::globals().defaulttab, c.defaulttab);
    // The caller's set of open tables is as it was: its current table, and no work table left behind.
    EXPECT_EQ(session.currentAlias(), clinic::table::patients);
    EXPECT_EQ(session.aliases(), QStringList {clinic::table::patients});
    EXPECT_TRUE(prompts.messages().empty());
}

// Each case runs once on each engine, and the test's name tells both.
INSTANTIATE_TEST_SUITE_P(Cases, PreludeTest,
    ::testing::ValuesIn(support::onEngines(std::vector<Case>(cases().cbegin(), cases().cend()))),
    support::namedOnEngine<Case>([](const Case &c) { return std::string(c.name); }));

// The board opened after the overview shows first the page of the executor and procedure chosen there.
TEST_F(BoardTest, TheBoardOpensOnThePageChosenInTheOverview)
{
    // Nobody is booked, so all the loads are 0 and the rows stand by executor name. Row 2, clicked
    // below, is Petrova's.
    const int pat = patient(QStringLiteral("Сидорова Мария"));
    const int massage = procedure(QStringLiteral("Массаж"));
    for (const char *name : {"Белов Олег", "Котов Иван", "Петрова Анна"}) {
        const int e = executor(QString::fromUtf8(name));
        pair(e, massage);
        slot(e, massage, "09:00", 30, day(1, 1));
    }
    prescribe(pat, massage);
    framework::DialogRunner::setHandler([](QDialog &d) {
        auto &list = static_cast<framework::ListWindow &>(d);
        d.show();
        framework::RecordGrid *grid = list.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
        d.close();
        return d.result();
    });
    {
        // The session ends with this block, before the board is opened, so `defaulttab` is what
        // carries the choice over.
        store::DataSession session(*db);
        board::prelude(session, pat);
    }
    // This test runs on the plain BoardTest, so the TearDown of PreludeTest does not clear the
    // handler for it.
    framework::DialogRunner::setHandler({});
    EXPECT_EQ(clinic::globals().defaulttab, QStringLiteral("Петрова Анна Массаж"));
    board::frmschedule *b = open(pat);
    ASSERT_EQ(b->pageCount(), 3);
    // The third page, not the first, so the name in `defaulttab` must have been found among the
    // pages.
    EXPECT_EQ(b->pgfexecproc()->activePage(), 3);
}

} // namespace
