// Boards with more pages than their tab rows leave room for: the page list that filters as a name is typed,
// the pages built only when shown (and those next to them while idle), and what such a page shows.
#include "board/pagechooser.h"
#include "boardfixture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>

using namespace boardtest;

namespace {

// Forty-odd pages on a board of 500 × 300: their tab rows would take far more than half of it.
const QSize Small(500, 300);
// At this size the same 44 pages keep their tabs, which the first test asserts, so a board of this
// size serves as the tabbed counterpart of a Small one.
const QSize Large(1400, 1000);

// Builds a board of 44 pages, one for each executor and procedure paired: forty filler executors
// giving massage, and four named ones that the tests search for. The filler names share no typed
// name with the four, so a filter on an executor leaves only the pages meant.
class PageList : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        massage = procedure("Массаж", 3);
        shower = procedure("Циркулярный душ", 2);
        bath = procedure("Ванна", 0);
        for (int i = 0; i < 40; ++i) {
            // The number is padded to two digits, so the names run from 00 to 39 and are all
            // equally long.
            const int e = executor(QStringLiteral("Исполнитель с длинной фамилией %1").arg(i, 2, 10, QLatin1Char('0')));
            pair(e, massage);
            slot(e, massage, "09:00", 30, day(1, 1));
        }
        petrova = executor("Петрова Анна");
        fedorov = executor("Фёдоров Олег");
        fedotova = executor("Федотова Нина");
        elkina = executor("Ёлкина Мария");
        pair(petrova, massage);
        pair(fedorov, shower);
        pair(fedotova, bath);
        pair(elkina, bath);
        // Slots are laid for all three procedures, though each of the four is paired with only
        // one. The page count stays at 44, so a timetable without a pair gives no page.
        for (int e : {petrova, fedorov, fedotova, elkina}) {
            for (int proc : {massage, shower, bath}) {
                slot(e, proc, "09:00", 30, day(1, 1));
                slot(e, proc, "10:00", 30, day(1, 1));
            }
        }
    }

    // A board as the program opens one: no page built but what it builds by itself.
    board::frmschedule *openAsTheProgramDoes(std::optional<int> patcode = std::nullopt, QSize size = Small)
    {
        // The form gets its size before it loads and shows, so it is laid out for that size from
        // the start. The vector takes ownership, and the pointer returned is valid as long as the
        // form stays in it.
        auto form = std::make_unique<board::frmschedule>(patcode);
        form->resize(size);
        form->load();
        form->show();
        support::testEveryModel(form.get());
        boards.push_back(std::move(form));
        return boards.back().get();
    }
    static void untilIdle(board::frmschedule *b)
    {
        // Processes events for at most 100 rounds, so idle work that keeps renewing itself fails
        // the test instead of hanging it. The fatal assertion leaves only this helper: the calling
        // test runs on.
        for (int i = 0; i < 100 && b->idleWorkLeft(); ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(b->idleWorkLeft());
    }
    static QList<int> builtPages(const board::frmschedule *b)
    {
        QList<int> out;
        for (int i = 1; i <= b->pageCount(); ++i)
            if (b->pageBuilt(i))
                out.append(i);
        return out;
    }
    // Pages count from 1, so the 0 returned for an unknown caption cannot be mistaken for a page.
    static int pageOf(const board::frmschedule *b, const QString &caption)
    {
        for (int i = 1; i <= b->pageCount(); ++i)
            if (b->pgfexecproc()->pageCaption(i) == caption)
                return i;
        return 0;
    }
    static QStringList captions(const board::frmschedule *b, const QList<int> &pages)
    {
        QStringList out;
        for (int page : pages)
            out.append(b->pgfexecproc()->pageCaption(page));
        return out;
    }
    static board::PageChooser *chooser(const board::frmschedule *b) { return b->pgfexecproc()->chooser(); }
    static void type(board::frmschedule *b, const QString &text)
    {
        // The old text is selected and deleted first, so each call replaces the filter rather than
        // adding to it. The letters are then sent synchronously, and the matches can be read as
        // soon as this returns.
        QLineEdit *filter = chooser(b)->filter();
        filter->setFocus();
        filter->selectAll();
        QTest::keyClick(filter, Qt::Key_Backspace);
        // Letter by letter, as the keyboard gives them (QTest's own typing knows no Cyrillic).
        for (const QChar ch : text) {
            // The letter travels in the event's text, which is what a line edit inserts; the key
            // code plays no part in it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(filter, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(filter, &release);
        }
    }
    // Every cell of a page's grid: its count and colour, with the day of its column.
    static QStringList gridOf(board::frmschedule *b, int page)
    {
        // The cells are put in one flat list, row by row, with the column's day and the row number
        // in each entry. Two pages compare equal only if their sizes, days, counts and colours all
        // agree.
        QStringList out;
        const board::CountModel *m = b->setka(page)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                out.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
                               .arg(m->index(r, c).data().toString())
                               .arg(m->index(r, c).data(Qt::BackgroundRole).value<QColor>().name())
                               .arg(r));
        return out;
    }

    int massage = 0, shower = 0, bath = 0;
    int petrova = 0, fedorov = 0, fedotova = 0, elkina = 0;
};

TEST_F(PageList, BeyondHalfTheBoardThePagesAreChosenFromTheListAndBelowItFromTheTabs)
{
    board::frmschedule *b = open(std::nullopt, Large);
    board::PageFrame *f = b->pgfexecproc();
    ASSERT_EQ(f->pageCount(), 44);
    ASSERT_FALSE(f->choosesFromList());
    // The height of the rows depends on the width, because the tabs wrap. The resizes below
    // therefore keep the width and change only the height, until the last one restores both.
    const int rowsHeight = f->tabRowsHeight();
    ASSERT_GT(rowsHeight, 2 * board::PageFrame::TabRowHeight);
    // The tab rows of this width take exactly half of the board: still the tabs, all of them.
    b->resize(Large.width(), 2 * rowsHeight);
    // The limit itself still belongs to the tabs. If the rows took 100 pixels, a board 200 high
    // would keep them, while one of 198 has a half of 99, which 100 exceeds.
    EXPECT_FALSE(f->choosesFromList());
    EXPECT_EQ(f->tabRowsHeight(), rowsHeight);
    EXPECT_FALSE(chooser(b)->isVisible());
    // A fatal assertion stops at the first wrong tab and names its page, instead of reporting up
    // to 44 failures.
    for (int i = 1; i <= f->pageCount(); ++i)
        ASSERT_TRUE(f->tabButton(i)->isVisible()) << i;
    // A pixel less and they would take more than half: the list takes their place.
    b->resize(Large.width(), 2 * rowsHeight - 2);
    EXPECT_TRUE(f->choosesFromList());
    EXPECT_TRUE(chooser(b)->isVisible());
    // What the frame has above its page is now the list alone: the tab rows must give back all
    // their height.
    EXPECT_EQ(f->Height() - f->PageHeight(), board::PageFrame::ChooserHeight);
    for (int i = 1; i <= f->pageCount(); ++i)
        ASSERT_FALSE(f->tabButton(i)->isVisible()) << i;
    EXPECT_EQ(chooser(b)->matchingPages().size(), 44);
    // The grid stands where the hit-test looks for it, below the list.
    EXPECT_EQ(b->setka(1)->shape()->mapTo(b, QPoint(0, 0)), QPoint(128, 30 + board::PageFrame::ChooserHeight));
    // The choice is made anew on each resize, so growing the board brings back the tabs at their
    // former height.
    b->resize(Large);
    EXPECT_FALSE(f->choosesFromList());
    EXPECT_EQ(f->tabRowsHeight(), rowsHeight);
}

// One text typed into the filter and the captions it must leave. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct Typed
{
    const char *name;
    const char *text;
    // Compared in page order, which is not the order in which SetUp creates the executors. An
    // empty list means that nothing matches.
    QStringList expected;
};

// GoogleTest finds this by the type of its argument and prints the case's name on a failure;
// otherwise it would print the raw bytes of the struct.
void PrintTo(const Typed &typed, std::ostream *os)
{
    *os << typed.name;
}

class PageListTyping : public PageList, public ::testing::WithParamInterface<Typed>
{
};

TEST_P(PageListTyping, TypingLeavesThePagesWhoseExecutorOrProcedureHoldsIt)
{
    board::frmschedule *b = open();
    ASSERT_TRUE(b->pgfexecproc()->choosesFromList());
    type(b, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(chooser(b)->filter()->text(), QString::fromUtf8(GetParam().text));
    const QList<int> left = chooser(b)->matchingPages();
    EXPECT_EQ(captions(b, left), GetParam().expected);
    // What the list shows is what matches, no more.
    int shown = 0;
    // Rows that do not match are hidden, not removed, so the list keeps one row per page and row r
    // stands for page r + 1. Counting the visible rows checks the view apart from matchingPages().
    for (int row = 0; row < b->pageCount(); ++row)
        shown += chooser(b)->list()->isRowHidden(row) ? 0 : 1;
    EXPECT_EQ(shown, left.size());
}

// A caption is the executor, the procedure and the capacity in brackets. The bath was created with
// capacity 0, and its captions have no brackets.
const QString FedorovPage = QStringLiteral("Фёдоров Олег Циркулярный душ (2)");
const QString FedotovaPage = QStringLiteral("Федотова Нина Ванна");
const QString ElkinaPage = QStringLiteral("Ёлкина Мария Ванна");
const QString PetrovaPage = QStringLiteral("Петрова Анна Массаж (3)");

// Case is ignored and Ё equals Е both ways. "петрова ванна" leaves nothing, though each word alone
// has pages, because no single page holds both. "(3)" is seen in the massage captions but is not
// searched.
INSTANTIATE_TEST_SUITE_P(Board, PageListTyping,
    ::testing::Values(Typed {"ExecutorLowerCase", "петрова", {PetrovaPage}},
        Typed {"ExecutorCapitalsWithoutYo", "ФЕДОРОВ", {FedorovPage}},
        Typed {"YoFindsYeToo", "фёд", {FedotovaPage, FedorovPage}}, Typed {"CapitalYoFirstLetter", "ЁЛК", {ElkinaPage}},
        Typed {"YeFindsYo", "елкина", {ElkinaPage}}, Typed {"ProcedureName", "Душ", {FedorovPage}},
        Typed {"ProcedureOfTwoPages", "ванна", {ElkinaPage, FedotovaPage}},
        Typed {"ExecutorAndProcedureWords", "анна масс", {PetrovaPage}},
        Typed {"ExecutorAndAnotherProcedure", "петрова ванна", {}}, Typed {"CapacityIsNoName", "(3)", {}},
        Typed {"NothingLike", "Сидоров", {}}),
    [](const ::testing::TestParamInfo<Typed> &info) { return std::string(info.param.name); });

TEST_F(PageList, EnterOnTheTypedNameOpensItsPageWithTheGridTheTabWouldShow)
{
    // Both bookings are stored before either board opens, so the two boards read the same data and
    // their grids can be compared.
    book(day(3), "10:00", massage, petrova, patient("Орлов Игорь"), 25);
    book(day(4), "09:00", massage, petrova, patient("Сомова Ирина"), 25);
    board::frmschedule *tabs = open(std::nullopt, Large);
    board::frmschedule *b = openAsTheProgramDoes();
    ASSERT_TRUE(b->pgfexecproc()->choosesFromList());
    ASSERT_FALSE(tabs->pgfexecproc()->choosesFromList());
    const int page = pageOf(b, PetrovaPage);
    // Page 1 is built on opening and page 2 while idle. Only a page beyond them shows that Enter
    // is what builds it.
    ASSERT_GT(page, 2);
    EXPECT_FALSE(b->pageBuilt(page));
    b->activateWindow();
    // Keyboard focus belongs to the active window, so the check of focusWidget() below needs this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    type(b, QStringLiteral("Петр"));
    QTest::keyClick(chooser(b)->filter(), Qt::Key_Return);
    ASSERT_EQ(b->activePage(), page);
    ASSERT_TRUE(b->pageBuilt(page));
    EXPECT_EQ(QApplication::focusWidget(), b->setka(page)->grid()) << "the grid takes the keys";
    EXPECT_EQ(chooser(b)->findChild<QLabel *>("shownPage")->text(), PetrovaPage);
    // The same grid as the tab of the same page shows on a board built whole.
    QTest::mouseClick(tabs->pgfexecproc()->tabButton(page), Qt::LeftButton);
    ASSERT_EQ(tabs->activePage(), page);
    EXPECT_EQ(gridOf(b, page), gridOf(tabs, page));
    // The arguments are the page, the day and the slot's place in the day: the booking of the 3rd
    // at 10:00 is in slot 2, that of the 4th at 09:00 in slot 1.
    EXPECT_EQ(count(b, page, 3, 2), 1);
    EXPECT_EQ(count(b, page, 4, 1), 1);
    // A click finds its cell below the list.
    click(b, 3, 2, Qt::MiddleButton);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith(QStringLiteral("Орлов Игорь Путевка до: ")));
}

TEST_F(PageList, ArrowsMoveThroughWhatMatchesAndAClickOpensAPage)
{
    board::frmschedule *b = openAsTheProgramDoes();
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    type(b, QStringLiteral("фед"));
    const QList<int> left = chooser(b)->matchingPages();
    ASSERT_EQ(captions(b, left), QStringList({FedotovaPage, FedorovPage}));
    // The first match is current after typing, so one Down moves to the second, left[1], while the
    // focus stays in the filter.
    QTest::keyClick(chooser(b)->filter(), Qt::Key_Down);
    EXPECT_EQ(chooser(b)->filter()->text(), QStringLiteral("фед")) << "the arrows leave the typing alone";
    QTest::keyClick(chooser(b)->filter(), Qt::Key_Enter);
    EXPECT_EQ(b->activePage(), left[1]);
    // From the list itself: Up, then Enter.
    chooser(b)->list()->setFocus();
    // The list goes on from the row opened last: Up leads from left[1] back to left[0].
    QTest::keyClick(chooser(b)->list(), Qt::Key_Up);
    QTest::keyClick(chooser(b)->list(), Qt::Key_Return);
    EXPECT_EQ(b->activePage(), left[0]);
    // A click on a caption of the list.
    type(b, QStringLiteral("ёлкина"));
    QListView *list = chooser(b)->list();
    // The row comes from the page number less one, even with a filter typed, since hidden rows
    // keep their places. The click goes to the viewport, which is where an item view takes its
    // mouse events.
    const QModelIndex elkinaRow = list->model()->index(pageOf(b, ElkinaPage) - 1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(elkinaRow).center());
    EXPECT_EQ(b->activePage(), pageOf(b, ElkinaPage));
    EXPECT_TRUE(b->pageBuilt(b->activePage()));
    EXPECT_TRUE(b->pgfexecproc()->page(b->activePage())->isVisible());
}

TEST_F(PageList, TheKeysGoFromTheFilterToTheListToTheGridAndEachHasItsName)
{
    board::frmschedule *b = openAsTheProgramDoes();
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    QLineEdit *filter = chooser(b)->filter();
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Исполнитель или процедура"));
    EXPECT_EQ(filter->accessibleName(), QStringLiteral("Поиск страницы"));
    EXPECT_EQ(chooser(b)->list()->accessibleName(), QStringLiteral("Страницы"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(chooser(b)->list());
    ASSERT_NE(list, nullptr);
    // Nothing is typed yet, so a screen reader must find one child for each page.
    ASSERT_EQ(list->childCount(), b->pageCount());
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), b->pgfexecproc()->pageCaption(1));
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chooser(b)->list());
    QTest::keyClick(chooser(b)->list(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b->setka(b->activePage())->grid())
        << QApplication::focusWidget()->metaObject()->className() << " "
        << QApplication::focusWidget()->objectName().toStdString();
}

TEST_F(PageList, OnlyTheShownPageAndItsNeighboursAreBuiltUntilAnotherIsAsked)
{
    board::frmschedule *b = openAsTheProgramDoes();
    ASSERT_EQ(b->activePage(), 1);
    EXPECT_EQ(builtPages(b), QList<int>({1}));
    untilIdle(b);
    // The first page has a neighbour on one side only, so idle time adds page 2 and nothing else.
    EXPECT_EQ(builtPages(b), QList<int>({1, 2}));
    EXPECT_TRUE(b->session().isOpen(QStringLiteral("schedule")));
    type(b, QStringLiteral("петрова"));
    QTest::keyClick(chooser(b)->filter(), Qt::Key_Return);
    const int page = pageOf(b, PetrovaPage);
    // Enter builds the page asked for at once; its neighbours wait for the next idle time.
    EXPECT_EQ(builtPages(b), QList<int>({1, 2, page}));
    untilIdle(b);
    // Pages built earlier are kept, so there are now five: 1 and 2, and the three around
    // Petrova's.
    EXPECT_EQ(builtPages(b), QList<int>({1, 2, page - 1, page, page + 1}));
    // Nothing more while idle.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(builtPages(b).size(), 5);
    // What walks every page has every page.
    b->buildAllPages();
    EXPECT_EQ(builtPages(b).size(), b->pageCount());
}

TEST_F(PageList, AnotherWorkstationsBookingsShowOnAPageOpenedFromTheListAndAfterItsClicks)
{
    // The board is opened for this guest, whose prescription for massage lets the click further
    // down make a booking.
    const int guest = patient("Зайцев Павел");
    prescribe(guest, massage);
    board::frmschedule *b = openAsTheProgramDoes(guest);
    untilIdle(b);
    ASSERT_TRUE(b->pgfexecproc()->choosesFromList());
    const int page = pageOf(b, PetrovaPage);
    ASSERT_FALSE(b->pageBuilt(page));
    // Booked elsewhere after the board opened, before the page was built.
    book(day(5), "09:00", massage, petrova, patient("Орлов Игорь"));
    type(b, QStringLiteral("петрова"));
    QTest::keyClick(chooser(b)->filter(), Qt::Key_Return);
    ASSERT_EQ(b->activePage(), page);
    EXPECT_EQ(count(b, page, 5, 1), 1);
    // Booked elsewhere once the page is built: the page's own next click counts it too.
    book(day(6), "10:00", massage, petrova, patient("Сомова Ирина"));
    // The click books the guest on the 7th at 09:00. The count of the 6th must change with it,
    // which shows that the page reads the store again rather than adding one to its own cell.
    click(b, 7, 1);
    EXPECT_EQ(bookings("patcode = ?", {guest}), 1);
    EXPECT_EQ(count(b, page, 7, 1), 1);
    EXPECT_EQ(count(b, page, 6, 2), 1) << "the other workstation's booking";
    EXPECT_EQ(count(b, page, 5, 1), 1);
}

} // namespace
