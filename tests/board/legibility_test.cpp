// What the board shows must be readable where it stands: date labels whole inside their columns, a legend
// broken between words, and pages reached from the keyboard.
#include "boardfixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace boardtest;

namespace {

// Two executors with one procedure each give the board two pages, the least that stepping and
// switching between tabs needs. Tests that change the period do so before `open()`, since the
// board is built from it.
class Legibility : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        const int petrova = executor("Петрова Анна");
        const int ivanov = executor("Иванов Пётр");
        const int massage = procedure("Массаж", 3);
        for (int e : {petrova, ivanov}) {
            pair(e, massage);
            // The timetable runs from 1 January.
            slot(e, massage, "09:00", 30, day(1, 1));
        }
    }
};

} // namespace

// The period runs over the end of a year and through four months, 81 days in all, so that labels
// of one and two digits and several month names are measured.
TEST_F(Legibility, EveryDateLabelHoldsItsDayAndMonthInsideItsColumn)
{
    clinic::Globals &g = clinic::globals();
    g.statdate0 = QDate(2012, 12, 20); // the widest months and two-digit days
    g.statdate1 = QDate(2013, 3, 10);
    board::frmschedule *b = open();
    QWidget *dates = b->pgfexecproc()->page(1)->findChild<QWidget *>(QStringLiteral("dates1"));
    ASSERT_NE(dates, nullptr);
    int j = 0;
    // `j` counts columns from 0 without a break at a new month: 1 January 2013 is the 13th day, so
    // `j` is 12 and its label stands at 480.
    for (QDate d = g.statdate0; d <= g.statdate1; d = d.addDays(1), ++j) {
        // Labels are found by object name, which is the day's code.
        auto *label = dates->findChild<QLabel *>(clinic::dayCode(d));
        ASSERT_NE(label, nullptr) << d.toString().toStdString();
        // The list of months starts at 0 and QDate's months at 1, so December is read at 11.
        EXPECT_EQ(label->text(), QStringLiteral("|%1 %2").arg(d.day()).arg(g.months.value(d.month() - 1)));
        EXPECT_EQ(label->x(), 40 * j) << "the geometry stands";
        EXPECT_EQ(label->font().pointSize(), 8);
        EXPECT_TRUE(label->font().bold());
        // Columns are 40 pixels apart; 39 leaves one pixel before the next label begins.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), 39) << label->text().toStdString();
    }
}

TEST_F(Legibility, TheLegendBreaksBetweenWordsOnly)
{
    board::frmschedule *b = open();
    QPlainTextEdit *legend = b->Edit1();
    EXPECT_EQ(legend->toPlainText(), board::frmschedule::Legend);
    // The document keeps its margin on both sides of the text, so twice the margin is taken off
    // the visible width.
    const int room = legend->viewport()->width() - 2 * int(legend->document()->documentMargin());
    // Word wrap can break the legend between words only if the longest word fits a line by itself,
    // so each word is measured alone.
    for (const QString &word : board::frmschedule::Legend.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        EXPECT_LE(legend->fontMetrics().horizontalAdvance(word), room) << word.toStdString();
    EXPECT_EQ(legend->wordWrapMode(), QTextOption::WordWrap);
}

// The pages are walked forward and back with one step too many at each end, which must leave the
// page where it is and not wrap round.
TEST_F(Legibility, CtrlPageDownAndUpStepBetweenPagesAndStopAtTheEnds)
{
    board::frmschedule *b = open();
    board::PageFrame *f = b->pgfexecproc();
    ASSERT_EQ(f->pageCount(), 2);
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    b->setka(1)->setFocus();
    QWidget *focus = b->setka(1);
    QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f->activePage(), 2);
    EXPECT_TRUE(f->tabButton(2)->isChecked());
    EXPECT_FALSE(f->tabButton(1)->isChecked());
    // The key now goes to the grid of page 2, as the first grid is no longer on the active page.
    QTest::keyClick(b->setka(2), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f->activePage(), 2) << "no page after the last";
    QTest::keyClick(b->setka(2), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f->activePage(), 1);
    QTest::keyClick(b->setka(1), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f->activePage(), 1) << "no page before the first";
}

TEST_F(Legibility, ChoosingAPageNeverMovesTheTabsOrThePage)
{
    board::frmschedule *b = open();
    board::PageFrame *f = b->pgfexecproc();
    // Positions are taken before the click, to be compared with those after it.
    const QRect first = f->tabButton(1)->geometry();
    const QRect second = f->tabButton(2)->geometry();
    const int pageHeight = f->PageHeight();
    QTest::mouseClick(f->tabButton(2), Qt::LeftButton);
    EXPECT_EQ(f->tabButton(1)->geometry(), first);
    EXPECT_EQ(f->tabButton(2)->geometry(), second);
    EXPECT_EQ(f->PageHeight(), pageHeight);
    // The active tab is drawn unlike the others.
    const QImage active = f->tabButton(2)->grab().toImage();
    const QImage other = f->tabButton(1)->grab().toImage();
    // The same point near the left edge is compared in both pictures, halfway down the tab.
    const QPoint inside(3, active.height() / 2);
    EXPECT_NE(active.pixelColor(inside), other.pixelColor(inside));
}

TEST_F(Legibility, AHundredPagesOfFullNamesLeaveADozenRowsOfTheGridInViewAtTheUsualScreen)
{
    const QStringList surnames {"Алексеев", "Васильева", "Кузнецов", "Макарова", "Никитин", "Смирнова", "Фёдоров",
        "Михайлов", "Орлова", "Егоров"};
    const QStringList given {"Александр Иванович", "Наталья Юрьевна", "Дмитрий Владимирович", "Екатерина Олеговна",
        "Михаил Николаевич", "Светлана Петровна", "Юрий Сергеевич", "Людмила Андреевна", "Олег Михайлович",
        "Татьяна Александровна"};
    const QStringList procedures {"Бассейн", "Йодобромная ванна", "Электрофорез", "Гидроколонотерапия",
        "Кислородный коктейль", "Массаж шейно-воротниковый", "Спелеотерапия", "Лечебная гимнастика",
        "Сухая углекислая ванна", "Циркулярный душ"};
    QList<int> procs;
    // Capacities run from 2 to 8 and then start again, so no procedure is without a limit.
    for (int i = 0; i < procedures.size(); ++i)
        procs << procedure(procedures[i], 2 + i % 7);
    for (int i = 0; i < 100; ++i) {
        // The remainder picks the surname and the quotient the given name, which makes 100
        // different names: 37 gives "Михайлов Екатерина Олеговна".
        const int e = executor(surnames[i % 10] + QLatin1Char(' ') + given[i / 10]);
        // The sum spreads the procedures over the executors: for 37 it is 111 + 3 = 114, so index
        // 4. The next line must use the same index, or the slot would belong to another procedure
        // than the pair.
        pair(e, procs[(i * 3 + i / 10) % 10]);
        slot(e, procs[(i * 3 + i / 10) % 10], "09:00", 30, day(1, 1));
    }
    // The board maximised in the main window of a 1280 × 1024 screen, below the menu bar and its own caption.
    board::frmschedule *b = open(std::nullopt, {1280, 960});
    board::PageFrame *f = b->pgfexecproc();
    // The hundred pages made here and the two from SetUp.
    ASSERT_EQ(f->pageCount(), 102);
    for (int i = 1; i <= f->pageCount(); ++i)
        ASSERT_GE(f->tabButton(i)->width(), f->tabButton(i)->sizeHint().width()) << "every caption whole";
    // The division drops a partly visible row, so 12 rows need a page height of at least 270.
    const int gridRows = (f->PageHeight() - 30) / 20;
    EXPECT_GE(gridRows, 12) << "tab rows take " << f->tabRowsHeight() << " pixels";
}
