// The board's construction: pages, captions, tags and order, the first page, day columns and rows, counts,
// labels, colours, resizing, scrolling and separate work tables per board.
#include "board/mysbconth.h"
#include "board/mysbcontv.h"
#include "board/pagechooser.h"
#include "boardfixture.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

using namespace boardtest;
using board::CountModel;

namespace {

// Three pairs come out of this data, and sorting by executor, then procedure, gives the pages the
// tests address by number: 1 is Ivanov's bath, 2 Ivanov's massage, 3 Petrova's massage. A board
// opened for a patient leaves out the pairs of procedures not prescribed, so the same pair can
// have another number there.
class Construction : public BoardTest
{
protected:
    // TEST_F builds its fixture without arguments, so the default makes those tests run on sqlite
    // alone; ConstructionOnEngines passes its own engine instead.
    explicit Construction(const support::Engine &engine = support::sqlite()) : BoardTest(engine) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        // Petrova is stored before Ivanov on purpose for the order tests: pages in order of
        // insertion would put her first, sorted pages put her last.
        petrova = executor("Петрова Анна");
        ivanov = executor("Иванов Пётр");
        // The third argument is the capacity. A capacity of 3 appears in the page caption as
        // "(3)"; the bath's 0 leaves the caption without a number and turns a cell red from its
        // first booking.
        massage = procedure("Массаж", 3);
        bath = procedure("Ванна", 0);
        // Petrova is not paired with the bath, so two executors and two procedures make three
        // pages, not four.
        pair(petrova, massage);
        pair(ivanov, massage);
        pair(ivanov, bath);
        // Versions that begin on 1 January 2012 are already in force throughout March. Each
        // massage page therefore has 09:00 as row 1 and 10:00 as row 2, while the bath page has
        // the single row 08:00.
        for (int e : {petrova, ivanov}) {
            slot(e, massage, "09:00", 30, day(1, 1));
            slot(e, massage, "10:00", 30, day(1, 1));
        }
        slot(ivanov, bath, "08:00", 20, day(1, 1));
    }
    // Database keys, 0 until SetUp() has stored the rows. Tests use them to add data and to build
    // the expected page tags.
    int petrova = 0, ivanov = 0, massage = 0, bath = 0;
};

// On every engine of the store: what the board reads from the database and writes to it.
class ConstructionOnEngines : public Construction, public ::testing::WithParamInterface<support::Engine>
{
protected:
    // The test parameter is already set when googletest constructs the fixture, so GetParam() may
    // be used here to choose the engine before SetUp() runs.
    ConstructionOnEngines() : Construction(GetParam()) { }
};

TEST_P(ConstructionOnEngines, FromTheMenuEveryPairHasAPageInOrderOfExecutorThenProcedure)
{
    // This text would match page 3, yet page 1 must come up below: without a patient the wish is
    // dropped, not followed.
    clinic::globals().defaulttab = QStringLiteral("Петрова");
    board::frmschedule *b = open();
    EXPECT_EQ(b->Caption(), QStringLiteral("Расписание процедур"));
    EXPECT_TRUE(b->Tag.isEmpty());
    EXPECT_TRUE(clinic::globals().defaulttab.isEmpty()) << "emptied without a patient";
    ASSERT_EQ(b->pageCount(), 3);
    board::PageFrame *f = b->pgfexecproc();
    EXPECT_EQ(f->objectName(), QStringLiteral("pgfexecproc"));
    EXPECT_EQ(f->pageCaption(1), QStringLiteral("Иванов Пётр Ванна"));
    EXPECT_EQ(f->pageCaption(2), QStringLiteral("Иванов Пётр Массаж (3)"));
    EXPECT_EQ(f->pageCaption(3), QStringLiteral("Петрова Анна Массаж (3)"));
    // A page's tag joins the two keys as executor, underscore, procedure. The order matters, since
    // the keys of the two tables are separate numbers and could be swapped unnoticed in the
    // caption.
    EXPECT_EQ(b->pageTag(1), QStringLiteral("%1_%2").arg(ivanov).arg(bath));
    EXPECT_EQ(b->pageTag(3), QStringLiteral("%1_%2").arg(petrova).arg(massage));
    EXPECT_EQ(f->activePage(), 1);
    EXPECT_EQ(b->Edit1()->objectName(), QStringLiteral("Edit1"));
    EXPECT_TRUE(b->Edit1()->isReadOnly());
    EXPECT_EQ(b->Edit1()->toPlainText(),
        QStringLiteral("средняя кнопка мыши - состояние ячейки ********** ctrl+средняя - история ячейки ********** "
                       "левая кнопка - добавить ********** "
                       "правая кнопка - удалить ********** ctrl+левая - добавить во все ********** "
                       "ctrl+правая - удалить из всех"));
    // Work tables of the board, in its own session.
    for (const char *alias :
        {"curexecproc", "mydates", "curbt0", "mytime", "curmain", "curmainx1", "curmainx2", "curmainx3"})
        EXPECT_TRUE(b->session().isOpen(QString::fromLatin1(alias))) << alias;
    // Fields are counted from 0, so this is the fifth column of the pair list.
    EXPECT_EQ(b->session().cursor("curexecproc").fieldName(4), QStringLiteral("MAXPEOPLES"));
    // The seven tables, each under optimistic buffering; `schedule` joins once the board is idle.
    QCoreApplication::processEvents();
    for (const char *table : {"graphics", "executors", "procedures", "executors_procedures", "patients",
             "patients_procedures", "schedule"}) {
        // The assertion stops the test at a table that is not open, before its cursor is asked for
        // the buffering mode.
        ASSERT_TRUE(b->session().isOpen(QString::fromLatin1(table))) << table;
        EXPECT_EQ(b->session().cursor(QString::fromLatin1(table)).buffering(), store::Buffering::OptimisticTable);
    }
}

TEST_P(ConstructionOnEngines, ForAPatientOnlyThePairsOfThePrescribedProceduresAndDefaulttabPicksTheLastMatch)
{
    // The spaces around the name are part of the test: the form's caption below shows the name
    // trimmed.
    const int pat = patient("  Сидорова Мария  ");
    prescribe(pat, massage, 10, "каждый день");
    // Both massage pages contain this word. The later match wins, so page 2 is expected and not
    // the first one found.
    clinic::globals().defaulttab = QStringLiteral("Массаж");
    board::frmschedule *b = open(pat);
    EXPECT_EQ(b->Caption(), QStringLiteral("Расписание процедур * Сидорова Мария"));
    EXPECT_EQ(b->Tag, QString::number(pat));
    ASSERT_EQ(b->pageCount(), 2);
    EXPECT_EQ(b->pgfexecproc()->pageCaption(1), QStringLiteral("Иванов Пётр Массаж (3)"));
    EXPECT_EQ(b->pgfexecproc()->pageCaption(2), QStringLiteral("Петрова Анна Массаж (3)"));
    EXPECT_EQ(b->pgfexecproc()->activePage(), 2);
    EXPECT_EQ(clinic::globals().defaulttab, QStringLiteral("Массаж")) << "kept with a patient";
}

TEST_P(ConstructionOnEngines, DefaulttabChoosesThePage)
{
    const int pat = patient("Сидорова Мария");
    prescribe(pat, massage);
    prescribe(pat, bath);
    struct Case
    {
        QString defaulttab;
        int active;
    };
    // A page matches when its caption contains the text, and the last match wins. A single space
    // occurs in all three captions, hence page 3; "Ванна" occurs only in the first. An empty text
    // and one found nowhere both leave page 1 active.
    for (const Case &c :
        {Case {"Иванов Пётр Массаж", 2}, Case {" ", 3}, Case {"", 1}, Case {"Нет такого", 1}, Case {"Ванна", 1}}) {
        clinic::globals().defaulttab = c.defaulttab;
        board::frmschedule *b = open(pat);
        ASSERT_EQ(b->pageCount(), 3);
        EXPECT_EQ(b->pgfexecproc()->activePage(), c.active) << c.defaulttab.toStdString();
    }
}

TEST_P(ConstructionOnEngines, APatientWithoutPrescriptionsGetsNoPages)
{
    // A patient with nothing prescribed still gets a board; it must open with zero pages rather
    // than fall back to the full list of the menu board.
    board::frmschedule *b = open(patient("Без назначений"));
    EXPECT_EQ(b->pageCount(), 0);
    EXPECT_EQ(b->pgfexecproc()->pageCount(), 0);
}

TEST_P(ConstructionOnEngines, APairWithoutTimetableOrAPeriodEndingBeforeItBeginsShowsAnEmptyGrid)
{
    // "Козлов" sorts between "Иванов" and "Петрова", so the pair without a timetable becomes page
    // 2, with filled pages on both sides of it.
    const int kozlov = executor("Козлов Иван");
    pair(kozlov, massage); // no timetable at all
    const int pat = patient("Сидорова Мария");
    prescribe(pat, massage);
    clinic::globals().defaulttab = QStringLiteral("Козлов");
    board::frmschedule *b = open(pat);
    ASSERT_EQ(b->pageCount(), 3);
    ASSERT_EQ(b->pgfexecproc()->activePage(), 2);
    EXPECT_EQ(b->setka(2)->model()->rowCount(), 0);
    EXPECT_EQ(b->session().cursor("curmainx2").recordCount(), 0);
    // The neighbouring page keeps its two massage rows: an empty timetable empties its own grid
    // and no other.
    EXPECT_EQ(b->setka(1)->model()->rowCount(), 2);
    // The point lies where the first day's first row would be, cells being 40 by 20 pixels. With
    // no rows there the click must neither prompt nor store a booking.
    QTest::mouseClick(b->setka(2)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings(), 0);

    // The period now ends on 29 February, one day before it begins. The pages themselves remain,
    // since they come from the pairs; their rows and the list of days are what disappears.
    clinic::globals().statdate1 = day(1).addDays(-1);
    board::frmschedule *reversed = open(pat);
    ASSERT_EQ(reversed->pageCount(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(reversed->setka(i)->model()->rowCount(), 0) << i;
    EXPECT_TRUE(reversed->days().isEmpty());
}

TEST_P(ConstructionOnEngines, RowsAreTheBeginTimesOfEveryVersionInForceAndCountsFollowTheSlotTime)
{
    // Petrova's massage changes version on 15 March: 09:00, 10:00 until then, 09:30, 10:00 from then on.
    slot(petrova, massage, "09:30", 45, day(15));
    // 10:00 belongs to both versions but must give one row. The union of 09:00, 10:00 and 09:30,
    // 10:00 is the three rows 09:00, 09:30, 10:00.
    slot(petrova, massage, "10:00", 45, day(15));
    const int a = patient("А"), c = patient("Б");
    // Two guests share this slot, so its cell must count 2; a cell counts bookings, not merely
    // whether the slot is taken.
    book(day(2), "09:00", massage, petrova, a);
    book(day(2), "09:00", massage, petrova, c);
    book(day(20), "09:00", massage, petrova, a); // 09:00 is not in force that day, yet it is a row of the page
    book(day(3), "11:15", massage, petrova, a); // no such row: not shown
    book(day(2), "09:00", massage, ivanov, a); // another pair
    book(day(1, 4), "09:00", massage, petrova, a); // outside the period
    board::frmschedule *b = open();
    ASSERT_EQ(b->pgfexecproc()->pageCaption(3), QStringLiteral("Петрова Анна Массаж (3)"));
    store::Cursor &counts = b->session().cursor("curmainx3");
    // The begin time is field 0 and the days of March are fields 1 to 31, so a day's number is
    // also its field number in this table.
    ASSERT_EQ(counts.fieldCount(), 32);
    EXPECT_EQ(counts.fieldName(1), QStringLiteral("D20120301"));
    EXPECT_EQ(counts.fieldName(31), QStringLiteral("D20120331"));
    ASSERT_EQ(counts.recordCount(), 3);
    EXPECT_EQ(counts.valueAt(0, 0).toString(), QStringLiteral("09:00"));
    EXPECT_EQ(counts.valueAt(1, 0).toString(), QStringLiteral("09:30"));
    EXPECT_EQ(counts.valueAt(2, 0).toString(), QStringLiteral("10:00"));
    EXPECT_EQ(count(b, 3, 2, 1), 2);
    EXPECT_EQ(count(b, 3, 20, 1), 1);
    EXPECT_EQ(count(b, 3, 1, 1), 0);
    // Summing the whole page shows that nothing strayed into another cell: two bookings on the 2nd
    // and one on the 20th make 3. The 11:15 booking, Ivanov's and the one in April must add
    // nothing.
    int total = 0;
    for (int col = 1; col <= 31; ++col)
        for (int row = 1; row <= 3; ++row)
            total += count(b, 3, col, row);
    EXPECT_EQ(total, 3);
    // The grid: 31 day columns of 40 pixels, then the begin time in a column of no width; rows of 20.
    QTableView *grid = b->setka(3)->grid();
    EXPECT_EQ(grid->objectName(), QStringLiteral("mygrid"));
    EXPECT_EQ(grid->model()->columnCount(), 32);
    EXPECT_EQ(grid->columnWidth(0), 40);
    // The grid puts the time last, unlike the count table, where it comes first. Day d is
    // therefore grid column d - 1 and the time is column 31, kept at width 0 so that it can be
    // read from the model without being seen.
    EXPECT_EQ(grid->columnWidth(31), 0);
    EXPECT_EQ(grid->model()->headerData(31, Qt::Horizontal).toString(), QStringLiteral("BEGINTIME"));
    EXPECT_EQ(grid->model()->index(0, 31).data().toString(), QStringLiteral("09:00"));
    EXPECT_EQ(grid->rowHeight(0), 20);
    // The grid is as large as its contents, 1240 by 60 pixels for 31 days and 3 rows, so scrolling
    // is left to the container around it. The shape checked next covers exactly the same area.
    EXPECT_EQ(grid->size(), QSize(40 * 31, 60));
    EXPECT_EQ(b->setka(3)->shape()->geometry(), QRect(0, 0, 40 * 31, 60));
    // The count query's columns.
    store::Cursor &curmain = b->session().cursor("curmain");
    // The columns are compared by position as well as by name, so reordering the query's select
    // list fails here too.
    const QStringList names {"BEGINTIME", "CMYDATE", "MAXPEOPLES", "NOMONEY", "FREQUENCY", "PROCCODE", "PROCNAME",
        "EXECCODE", "EXECNAME", "PEOPLES"};
    ASSERT_EQ(curmain.fieldCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(curmain.fieldName(i), names.at(i));
}

TEST_F(Construction, HeaderAndTimeLabels)
{
    // The period crosses a year's end and reaches June, so the labels are tried on the change of
    // year and on several months.
    clinic::globals().statdate0 = day(30, 12).addYears(-1); // 30 December 2011, a Friday
    clinic::globals().statdate1 = day(10, 6);
    board::frmschedule *b = open();
    QWidget *page = b->pgfexecproc()->page(2);
    auto *dates = page->findChild<board::mysbconth *>("dates2");
    auto *time = page->findChild<board::mysbcontv *>("time2");
    ASSERT_NE(dates, nullptr);
    ASSERT_NE(time, nullptr);
    // Labels are found by object name: "d" and the date for the day and month, "d_" and the date
    // for the weekday beneath. The result is null when a label is missing, which is why the first
    // lookups are asserted.
    auto label = [&](const char *name) { return dates->clientArea()->findChild<QLabel *>(name); };
    QLabel *jan1 = label("d20120101");
    ASSERT_NE(jan1, nullptr);
    EXPECT_EQ(jan1->text(), QStringLiteral("|1 ЯНВ"));
    EXPECT_EQ(jan1->property("Tag").toString(), QStringLiteral("20120101"));
    // 30 December stands at 0 and 31 December at 40, so 1 January begins at 80, in step with the
    // 40-pixel columns of the grid.
    EXPECT_EQ(jan1->pos(), QPoint(80, 0));
    EXPECT_TRUE(jan1->font().bold());
    EXPECT_EQ(jan1->font().pointSize(), 8);
    QLabel *sunday = label("d_20120101");
    ASSERT_NE(sunday, nullptr);
    EXPECT_EQ(sunday->text(), QStringLiteral("|ВС"));
    EXPECT_EQ(sunday->pos(), QPoint(80, 12));
    EXPECT_EQ(sunday->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QLabel *monday = label("d_20120102");
    EXPECT_EQ(monday->text(), QStringLiteral("|ПН"));
    EXPECT_EQ(monday->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // As drawn: the Sunday's caption in red, the Monday's in black.
    auto redPixels = [](QLabel *l) {
        const QImage image = l->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison adds 1 for each pixel that is close to pure red. The margins
                // allow for smoothed letter edges, whose colour is mixed with the background.
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        }
        return n;
    };
    // A correct palette does not prove the colour reaches the screen, so the drawn image is
    // checked as well. More than 10 pixels rules out a stray match without depending on the font.
    EXPECT_GT(redPixels(sunday), 10);
    EXPECT_EQ(redPixels(monday), 0);
    EXPECT_EQ(label("d20120305")->text(), QStringLiteral("|5 МАРТ"));
    EXPECT_EQ(label("d20120610")->text(), QStringLiteral("|10 ИЮНЬ"));
    // The colon of the time becomes an underscore in the object name; the text and the Tag keep
    // the colon.
    QLabel *t10 = time->clientArea()->findChild<QLabel *>("t10_00");
    ASSERT_NE(t10, nullptr);
    EXPECT_EQ(t10->text(), QStringLiteral("10:00"));
    EXPECT_EQ(t10->property("Tag").toString(), QStringLiteral("10:00"));
    // 10:00 is the second row of the massage page, so its label starts one row height, 20 pixels,
    // down.
    EXPECT_EQ(t10->pos(), QPoint(0, 20));
    EXPECT_TRUE(t10->font().bold());
    // Neither the header nor the time column scrolls by itself.
    EXPECT_EQ(dates->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(time->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The grid takes its scroll range from its content; the header does not, because its position
    // is set by following the grid.
    EXPECT_FALSE(dates->autoRange());
    EXPECT_TRUE(b->setka(2)->autoRange());
}

TEST_F(Construction, ColourRule)
{
    struct Case
    {
        int count, capacity;
        QColor colour;
    };
    const QColor green(0, 255, 0), yellow(255, 255, 0), red(255, 0, 0);
    // Zero bookings are green whatever the capacity, so 0 of 0 is green although the count has
    // reached the capacity. After that a count at or above the capacity is red, as with 3 of 3 and
    // 4 of 3, and a lower one is yellow.
    for (const Case &c : {Case {0, 3, green}, Case {1, 3, yellow}, Case {2, 3, yellow}, Case {3, 3, red},
             Case {4, 3, red}, Case {0, 0, green}, Case {1, 0, red}, Case {1, 1, red}})
        EXPECT_EQ(CountModel::cellColour(c.count, c.capacity), c.colour) << c.count << " of " << c.capacity;

    const int a = patient("А"), c = patient("Б"), d = patient("В");
    book(day(1), "09:00", massage, ivanov, a);
    // Three different guests fill the capacity of 3 on the 2nd, against one guest on the 1st and
    // none on the 3rd, so one page shows the three colours.
    for (int p : {a, c, d})
        book(day(2), "09:00", massage, ivanov, p);
    book(day(1), "08:00", bath, ivanov, a);
    board::frmschedule *b = open();
    EXPECT_EQ(colour(b, 2, 1, 1), yellow);
    EXPECT_EQ(colour(b, 2, 2, 1), red);
    EXPECT_EQ(colour(b, 2, 3, 1), green);
    EXPECT_EQ(colour(b, 1, 1, 1), red) << "capacity 0: every booked cell is red";
}

TEST_F(Construction, ResizingStretchesTheGridAndKeepsHeaderAndTimeColumn)
{
    board::frmschedule *b = open();
    b->resize(900, 500);
    QWidget *page = b->pgfexecproc()->page(1);
    board::PageFrame *f = b->pgfexecproc();
    // The frame leaves 75 pixels at the left of the form, and the time column takes 50 more inside
    // the page. Of a width of 900 the header and grid thus get 775.
    EXPECT_EQ(f->geometry(), QRect(75, 0, 825, 500));
    EXPECT_EQ(page->findChild<QWidget *>("dates1")->geometry(), QRect(50, 0, 775, 30));
    EXPECT_EQ(page->findChild<QWidget *>("time1")->geometry(), QRect(0, 30, 50, f->PageHeight() - 30));
    EXPECT_EQ(b->setka(1)->geometry(), QRect(50, 30, 775, f->PageHeight() - 30));
    b->resize(1200, 700);
    // The extra width goes to the header and grid, 1200 - 75 - 50 = 1075, while the time column
    // stays 50 wide and the header 30 high.
    EXPECT_EQ(page->findChild<QWidget *>("dates1")->size(), QSize(1075, 30));
    EXPECT_EQ(page->findChild<QWidget *>("time1")->width(), 50);
    EXPECT_EQ(b->setka(1)->size(), QSize(1075, f->PageHeight() - 30));
    // The tab rows take their height from the page, so the hit-test can work out the grid's top
    // from the two heights of the frame.
    EXPECT_EQ(f->Height() - f->PageHeight(), f->tabRowsHeight());
    // The unscrolled grid stands where the hit-test counts it: 128 from the form's left edge, 30 below the tabs.
    EXPECT_EQ(b->setka(1)->shape()->mapTo(b, QPoint(0, 0)), QPoint(128, 30 + f->Height() - f->PageHeight()));
}

TEST_F(Construction, TabsWrapOntoRowsSoThatEveryCaptionShowsInFull)
{
    // Twelve more executors with long names bring the pages to 15, too many captions for one row
    // in a form 700 pixels wide.
    for (int i = 0; i < 12; ++i) {
        const int e = executor(QStringLiteral("Исполнитель с длинной фамилией %1").arg(i));
        pair(e, massage);
        slot(e, massage, "09:00", 30, day(1, 1));
    }
    board::frmschedule *b = open(std::nullopt, {700, 500});
    board::PageFrame *f = b->pgfexecproc();
    ASSERT_EQ(f->pageCount(), 15);
    EXPECT_GE(f->tabRowsHeight(), 2 * board::PageFrame::TabRowHeight);
    for (int i = 1; i <= f->pageCount(); ++i) {
        QToolButton *tab = f->tabButton(i);
        EXPECT_GE(tab->width(), tab->sizeHint().width()) << i;
        EXPECT_LE(tab->geometry().right(), f->width()) << i;
        // QRect's bottom() is the last pixel inside the rectangle, so it must be strictly less
        // than the height of the tab area.
        EXPECT_LT(tab->geometry().bottom(), f->tabRowsHeight()) << i;
    }
    // Choosing a tab shows its page.
    QTest::mouseClick(f->tabButton(7), Qt::LeftButton);
    EXPECT_EQ(f->activePage(), 7);
    EXPECT_TRUE(f->page(7)->isVisible());
    EXPECT_FALSE(f->page(1)->isVisible());
    // Below several rows of tabs the grid still stands where the hit-test looks for it.
    EXPECT_EQ(b->setka(7)->shape()->mapTo(b, QPoint(0, 0)), QPoint(128, 30 + f->tabRowsHeight()));
}

TEST_F(Construction, AClickBelowSeveralRowsOfTabsFindsItsCell)
{
    for (int i = 0; i < 12; ++i) {
        const int e = executor(QStringLiteral("Исполнитель с длинной фамилией %1").arg(i));
        pair(e, massage);
        slot(e, massage, "09:00", 30, day(1, 1));
    }
    book(day(3), "10:00", massage, petrova, patient("Орлов Игорь"), 25);
    board::frmschedule *b = open(std::nullopt, {700, 500});
    board::PageFrame *f = b->pgfexecproc();
    ASSERT_GT(f->tabRowsHeight(), board::PageFrame::TabRowHeight);
    // The executors added above sort between "Иванов" and "Петрова", which moves Petrova's page
    // from 3 to 15. The assertion guards the page number used for the click.
    ASSERT_EQ(f->pageCaption(15), QStringLiteral("Петрова Анна Массаж (3)"));
    QTest::mouseClick(f->tabButton(15), Qt::LeftButton);
    // Row 2 is 10:00, where the booking is, and row 1 is the empty 09:00 of the same day. Were the
    // height of the tab rows miscounted, the clicks would hit other rows and the two answers would
    // not fit.
    click(b, 3, 2, Qt::MiddleButton);
    click(b, 3, 1, Qt::MiddleButton);
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_TRUE(shown()[0].text.startsWith(QStringLiteral("Орлов Игорь Путевка до: ")));
    // An empty cell still brings up its prompt, with no text in it; that is why two prompts are
    // expected above.
    EXPECT_TRUE(shown()[1].text.isEmpty());
}

TEST_F(Construction, ScrollingTheGridMovesTheTimeColumnDownAndTheHeaderAcross)
{
    // Hours 11 to 19 join 08:00 and make ten rows, 200 pixels. Of the page's 206 the header takes
    // 30, so the grid has at most 176 and must scroll.
    for (int h = 11; h < 20; ++h)
        slot(ivanov, bath, QStringLiteral("%1:00").arg(h), 20, day(1, 1));
    // A page of 206 pixels, whose grid shows fewer than the ten rows.
    board::frmschedule *b = open(std::nullopt, {600, 206 + board::PageFrame::TabRowHeight});
    // The form's height was chosen for one row of tabs. If the captions wrapped at this width the
    // page would be lower, and the test would stop here.
    ASSERT_EQ(b->pgfexecproc()->PageHeight(), 206);
    board::mysbcontmain *grid = b->setka(1);
    QWidget *page = b->pgfexecproc()->page(1);
    auto *time = page->findChild<board::ScrollContainer *>("time1");
    auto *dates = page->findChild<board::ScrollContainer *>("dates1");
    grid->scrollStep(board::ScrollContainer::LineDown);
    // The client position is the scroll offset negated: one line step down moves the content 8
    // pixels up. The time column must follow vertically and the header must stay.
    EXPECT_EQ(grid->clientTop(), -8);
    EXPECT_EQ(time->clientTop(), -8);
    EXPECT_EQ(dates->clientLeft(), 0);
    grid->scrollStep(board::ScrollContainer::LineRight);
    grid->scrollStep(board::ScrollContainer::LineRight);
    EXPECT_EQ(grid->clientLeft(), -16);
    EXPECT_EQ(dates->clientLeft(), -16);
    EXPECT_EQ(time->clientTop(), -8);
    // A page step is the bar's length cut to whole line steps; the position stops at range less view.
    grid->scrollStep(board::ScrollContainer::PageRight);
    // Two line steps and a page step are each multiples of 8, so the sum is one too, unless the
    // end of the range cuts it short.
    EXPECT_EQ(-grid->clientLeft() % 8, 0);
    // Fifty page steps are far more than 200 pixels of rows need, so the position is certain to be
    // held at the end of the range.
    for (int i = 0; i < 50; ++i)
        grid->scrollStep(board::ScrollContainer::PageDown);
    EXPECT_EQ(-grid->clientTop(), 10 * 20 - grid->viewport()->height());
    EXPECT_EQ(time->clientTop(), grid->clientTop());
    // A bar sent to its end (from its menu, or by End) reports no direction; the header follows all the same.
    grid->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(-grid->clientLeft(), 31 * 40 - grid->viewport()->width());
    EXPECT_EQ(dates->clientLeft(), grid->clientLeft());
    grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(grid->clientTop(), 0);
    EXPECT_EQ(time->clientTop(), 0);
    // Returning the rows to the top must leave the horizontal position alone, so the header is
    // compared with the grid once more.
    EXPECT_EQ(dates->clientLeft(), grid->clientLeft());
}

// Records the direction code of every scroll step.
class Recorder : public board::ScrollContainer
{
public:
    // Content of 1000 by 1000 in a window of 200 by 200 gives both bars a range to move in. The
    // content widget is owned by the client area, its parent. The test compares the complete list
    // of codes, so this preparation must not itself report a step.
    Recorder()
    {
        auto *content = new QWidget(clientArea());
        content->setGeometry(0, 0, 1000, 1000);
        setScrollBarsBoth(true);
        setAutoRange(true);
        fitClientArea();
        resize(200, 200);
    }
    std::vector<int> codes;

protected:
    void scrolled(int direction) override { codes.push_back(direction); }
};

// Vertical codes are 0 and 1 for a line up and down, 2 and 3 for a page; horizontal codes are the
// same plus 4. The scroll bars are driven directly, so the codes must come from what the bars
// report and not from scrollStep().
TEST(ScrollContainer, ReportsTheDirectionCodeOfEveryStep)
{
    Recorder r;
    QScrollBar *v = r.verticalScrollBar();
    QScrollBar *h = r.horizontalScrollBar();
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    v->triggerAction(QAbstractSlider::SliderSingleStepSub);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    v->triggerAction(QAbstractSlider::SliderPageStepSub);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub); // at 0 already: no step, no report
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A drag reports only its direction, with the line codes whatever the distance: 0 to 40 gives
    // 1 and 40 back to 24 gives 0.
    v->setSliderPosition(40); // dragging the thumb
    v->setSliderPosition(24);
    h->setSliderPosition(40);
    h->setSliderPosition(24);
    v->triggerAction(QAbstractSlider::SliderToMaximum);
    // Fourteen actions give thirteen codes, because the step left at position 0 moves nothing. The
    // closing -1 is the jump to the maximum, which has no direction code.
    EXPECT_EQ(r.codes, (std::vector<int> {1, 0, 3, 2, 5, 4, 7, 6, 1, 0, 5, 4, -1}));
    EXPECT_EQ(r.clientTop(), -v->maximum());
    // The last horizontal drag ended at 24, and the vertical jump after it must not disturb that.
    EXPECT_EQ(r.clientLeft(), -24);
    // Line steps of 8 pixels, page steps of the bar's length cut to whole line steps.
    EXPECT_EQ(v->singleStep(), 8);
    EXPECT_EQ(v->pageStep() % 8, 0);
    EXPECT_LE(v->pageStep(), r.viewport()->height());
    // Together the three checks allow one value, the largest multiple of 8 that fits the view: a
    // height of 190 would give 184.
    EXPECT_GT(v->pageStep(), r.viewport()->height() - 8);
}

// Guests, their prescriptions and their bookings grow with the years; of them a board reads only its own
// patient's rows, and nothing without a patient, however many others are stored or come meanwhile.
TEST_P(ConstructionOnEngines, OfTheTablesThatGrowWithTheYearsOnlyTheBoardsPatientIsRead)
{
    const int pat = patient("Сидорова Мария");
    prescribe(pat, massage, 10, "каждый день");
    book(day(3), "09:00", massage, ivanov, pat);
    for (int i = 0; i < 3; ++i) {
        const int other = patient(QStringLiteral("Гость %1").arg(i));
        prescribe(other, massage);
        prescribe(other, bath);
        // The other guests take the 4th, 5th and 6th at 10:00, apart from the patient's own 3rd at
        // 09:00, so each count below belongs to a known guest.
        book(day(4 + i), "10:00", massage, ivanov, other);
    }
    struct Case
    {
        const char *board;
        std::optional<int> patcode;
        int patients, prescriptions, bookings;
        // Ivanov's massage is page 2 on the menu board, after his bath, but page 1 for the
        // patient, who has no bath prescribed.
        int massagePage; // Ivanov's
    };
    for (const Case &c : {Case {"menu", std::nullopt, 0, 0, 0, 2}, Case {"patient", pat, 1, 1, 1, 1}}) {
        board::frmschedule *b = open(c.patcode);
        QCoreApplication::processEvents(); // `schedule` joins once the board is idle
        store::DataSession &s = b->session();
        EXPECT_EQ(s.cursor("patients").recordCount(), c.patients) << c.board;
        EXPECT_EQ(s.cursor("patients_procedures").recordCount(), c.prescriptions) << c.board;
        EXPECT_EQ(s.cursor("schedule").recordCount(), c.bookings) << c.board;
        // The page counts every guest's bookings all the same: they are read through the index.
        ASSERT_EQ(b->pgfexecproc()->pageCaption(c.massagePage), QStringLiteral("Иванов Пётр Массаж (3)")) << c.board;
        EXPECT_EQ(count(b, c.massagePage, 3, 1), 1) << c.board;
        // This booking is another guest's. The patient's board must count it although its
        // `schedule` buffer holds the patient's single row.
        EXPECT_EQ(count(b, c.massagePage, 4, 2), 1) << c.board;
    }

    // Another guest booked elsewhere joins no buffer of the patient's board at its next action.
    board::frmschedule *mine = boards.back().get();
    // The loop opened the patient's board last, so that is the board held in `mine`. This booking
    // is stored past it, while it is open, to see whether its next action pulls the row in.
    book(day(9), "10:00", massage, ivanov, patient("Гость поздний"));
    mine->pgfexecproc()->setActivePage(1);
    click(mine, 12, 1);
    EXPECT_EQ(bookings("patcode = ?", {pat}), 2);
    // The two rows are the patient's bookings of the 3rd and the 12th; a third would be the late
    // guest's.
    EXPECT_EQ(mine->session().cursor("schedule").recordCount(), 2);
}

TEST_P(ConstructionOnEngines, TwoBoardsKeepTheirOwnCountTables)
{
    const int pat = patient("Сидорова Мария");
    prescribe(pat, massage);
    board::frmschedule *menu = open();
    board::frmschedule *mine = open(pat);
    // Page 1 is Ivanov's bath on the menu board and Ivanov's massage on the patient's board.
    EXPECT_EQ(menu->session().cursor("curmainx1").recordCount(), 1);
    // Both boards call their first page's table curmainx1, yet one holds the bath's single row and
    // the other the massage's two. With a shared session the second board would have replaced the
    // first one's table.
    EXPECT_EQ(mine->session().cursor("curmainx1").recordCount(), 2);
    click(mine, 5, 1);
    EXPECT_EQ(count(mine, 1, 5, 1), 1);
    // The same pair is page 2 here, so this is the very cell just booked on the other board.
    EXPECT_EQ(count(menu, 2, 5, 1), 0) << "the menu board shows what it read when it opened";
    EXPECT_EQ(bookings(), 1);
}

// Each TEST_P above runs once for each engine listed here; the TEST_F tests run once, on the
// fixture's default.
INSTANTIATE_TEST_SUITE_P(
    Board, ConstructionOnEngines, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace

TEST_F(Construction, RowsOfTabsBeyondHalfTheBoardGiveWayToThePageListAndLeaveTheGridItsRoom)
{
    // Forty pages on a small board (a small screen, or a large scale): their rows would fill it.
    for (int i = 0; i < 39; ++i) {
        const int e = executor(QStringLiteral("Исполнитель с длинной фамилией %1").arg(i));
        pair(e, massage);
        slot(e, massage, "09:00", 30, day(1, 1));
    }
    book(day(3), "10:00", massage, petrova, patient("Орлов Игорь"), 25);
    board::frmschedule *b = open(std::nullopt, {500, 300});
    board::PageFrame *f = b->pgfexecproc();
    ASSERT_GE(f->pageCount(), 40);
    ASSERT_TRUE(f->choosesFromList());
    // Half of the form's height is the limit for wrapped tabs. Past it the frame shows the list,
    // whose height is fixed however many pages there are.
    EXPECT_LE(f->tabRowsHeight(), f->Height() / 2);
    EXPECT_EQ(f->tabRowsHeight(), board::PageFrame::ChooserHeight);
    EXPECT_EQ(f->Height() - f->PageHeight(), f->tabRowsHeight());
    // Ctrl+PgDown still steps to the last page, and the list shows which page that is.
    const int last = f->pageCount();
    // Starting one page before the last lets a single key press reach the end. The window must be
    // active and the grid focused first, so that the key arrives where a person's would.
    f->setActivePage(last - 1);
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    b->setka(last - 1)->setFocus();
    QTest::keyClick(b->setka(last - 1), Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(f->activePage(), last);
    // Pages are counted from 1 and list rows from 0, hence last - 1.
    EXPECT_EQ(f->chooser()->list()->currentIndex().row(), last - 1);
    EXPECT_FALSE(f->chooser()->list()->visualRect(f->chooser()->list()->currentIndex()).isEmpty());
    // Petrova's page: below the list the grid stands where the hit-test looks, and a click finds its cell.
    int petrovaPage = 0;
    // The page is looked up by caption because its number depends on how the added names sort.
    // Captions cannot give page 0, so 0 means not found and stops the test below.
    for (int i = 1; i <= last; ++i)
        if (f->pageCaption(i) == QStringLiteral("Петрова Анна Массаж (3)"))
            petrovaPage = i;
    ASSERT_GT(petrovaPage, 0);
    f->setActivePage(petrovaPage);
    EXPECT_EQ(b->setka(petrovaPage)->shape()->mapTo(b, QPoint(0, 0)), QPoint(128, 30 + f->tabRowsHeight()));
    click(b, 3, 2, Qt::MiddleButton);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith(QStringLiteral("Орлов Игорь Путевка до: ")));
}
