// The board from the keyboard: the grid takes the focus with a cursor drawn on its cell, the arrows and the
// page keys move it and keep it in view, and the keys on a cell do what the mouse's buttons do.
#include "boardfixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

using namespace boardtest;
using framework::Buttons;

namespace {

// Executor "Петрова" gives "Массаж" (capacity 2) at 09:00, 09:30 and 10:00; 5 March 2012 is a Monday.
class BoardKeys : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 2);
        pair(exec, proc);
        for (const char *t : {"09:00", "09:30", "10:00"})
            slot(exec, proc, t, 30, day(1, 1));
        // The guest is stored without a prescription; tests that book from the keyboard add one
        // themselves.
        pat = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
    }
    board::frmschedule *openActive(std::optional<int> patcode, QSize size = {1000, 600})
    {
        board::frmschedule *b = open(patcode, size);
        // Without an active window there is no focus widget, and press() sends its keys to exactly
        // that widget.
        QApplication::setActiveWindow(b);
        EXPECT_TRUE(QTest::qWaitForWindowActive(b));
        return b;
    }
    static board::CountGrid *grid(board::frmschedule *b) { return b->setka(b->activePage())->grid(); }
    // Keys pressed where the focus is, as a person presses them.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
    {
        // The focus widget is looked up again for each press, so if a key moves the focus, the
        // next one goes to the new place, as it would for a person.
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    QString at(int d, const QString &time = QStringLiteral("09:00")) { return store::codec::slotText(day(d), time); }
    int exec = 0, proc = 0, pat = 0;
};

TEST_F(BoardKeys, TheOpenedBoardHasTheFocusInItsGridWithTheCursorOnTheFirstCell)
{
    prescribe(pat, proc);
    board::frmschedule *b = openActive(pat);
    ASSERT_EQ(QApplication::focusWidget(), grid(b));
    // The cursor's rows and columns count from 1, so a column number is also the day of the month.
    EXPECT_EQ(grid(b)->cursorRow(), 1);
    EXPECT_EQ(grid(b)->cursorColumn(), 1);
    // With tab navigation on, the table would use Tab to step through its cells, and the key could
    // not lead out of the grid.
    EXPECT_FALSE(grid(b)->tabKeyNavigation());
    EXPECT_EQ(b->Edit1()->toPlainText(), board::frmschedule::Legend) << "the legend keeps its text";
    EXPECT_EQ(b->Edit1()->toolTip(),
        QStringLiteral("Клавиши: стрелки, PgUp, PgDn, Home, End - выбор ячейки; Enter или пробел - добавить; "
                       "Ctrl+Enter - добавить во все; Delete - удалить; Ctrl+Delete - удалить из всех; F3 - "
                       "состояние ячейки; Ctrl+F3 - история ячейки"));
}

TEST_F(BoardKeys, TheCursorIsAFrameDrawnOnTheCurrentCellWhileTheGridHasTheFocus)
{
    board::frmschedule *b = openActive(std::nullopt);
    board::CountGrid *g = grid(b);
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    // The model counts from 0 and the cursor from 1: one step right and one down from the first
    // cell is cursor cell (2, 2), which is model index (1, 1).
    const QRect cell = g->visualRect(g->model()->index(1, 1));
    const QColor frame = g->palette().color(QPalette::WindowText);
    // The cell's own colour as drawn, well inside it, away from its number.
    QImage shot = g->viewport()->grab().toImage();
    const QColor inside = shot.pixel(cell.left() + 5, cell.top() + 5);
    // If the cell were filled with the frame's colour, the checks below would pass without any
    // frame being drawn.
    ASSERT_NE(inside, frame);
    EXPECT_EQ(QColor(shot.pixel(cell.left() + 1, cell.center().y())), frame);
    EXPECT_EQ(QColor(shot.pixel(cell.center().x(), cell.bottom() - 2)), frame);
    // This is where the cursor stood before the two key presses.
    const QRect before = g->visualRect(g->model()->index(0, 0));
    EXPECT_NE(QColor(shot.pixel(before.left() + 1, before.center().y())), frame) << "the frame left that cell";
    b->Edit1()->setFocusPolicy(Qt::ClickFocus);
    b->Edit1()->setFocus();
    // The earlier image is a snapshot, so the viewport has to be grabbed again after the focus has
    // gone.
    shot = g->viewport()->grab().toImage();
    EXPECT_NE(QColor(shot.pixel(cell.left() + 1, cell.center().y())), frame) << "no frame without the focus";
}

TEST_F(BoardKeys, ArrowsAndPageKeysMoveTheCursorAndKeepItsCellInView)
{
    // Adds nine slots, 11:00 to 19:00, to the fixture's three. That gives the twelve rows on which
    // the checks below count.
    for (int h = 11; h < 20; ++h)
        slot(exec, proc, QStringLiteral("%1:00").arg(h), 30, day(1, 1));
    // The window is kept smaller than the grid in both directions: 31 days at 40 pixels need 1240,
    // and the width is 700.
    board::frmschedule *b = openActive(std::nullopt, {700, 196 + board::PageFrame::TabRowHeight});
    board::CountGrid *g = grid(b);
    board::mysbcontmain *pane = b->setka(1);
    const QSize view = pane->viewport()->size();
    // Cells are 40 by 20 pixels, and clientLeft() and clientTop() are the grid's offset in the
    // pane, negative once it is scrolled. Column 20 starts at 19 * 40 = 760, so it is in view only
    // if the offset has moved it left.
    const auto inView = [&] {
        const QRect cell(
            (g->cursorColumn() - 1) * 40 + pane->clientLeft(), (g->cursorRow() - 1) * 20 + pane->clientTop(), 40, 20);
        return QRect(QPoint(0, 0), view).contains(cell);
    };
    press(Qt::Key_Right, Qt::NoModifier, 19);
    EXPECT_EQ(g->cursorColumn(), 20);
    EXPECT_LT(pane->clientLeft(), 0);
    EXPECT_TRUE(inView());
    press(Qt::Key_PageDown);
    // A page is the number of whole rows that fit in the pane, and the cursor moves by that many
    // from row 1.
    EXPECT_EQ(g->cursorRow(), 1 + view.height() / 20);
    EXPECT_TRUE(inView());
    // Five more pages go far beyond the end, and the cursor must stop on the last row.
    press(Qt::Key_PageDown, Qt::NoModifier, 5);
    EXPECT_EQ(g->cursorRow(), 12) << "the last row";
    EXPECT_TRUE(inView());
    press(Qt::Key_End);
    // The last day of March, and the last column the cursor can take.
    EXPECT_EQ(g->cursorColumn(), 31);
    EXPECT_TRUE(inView());
    press(Qt::Key_Right);
    EXPECT_EQ(g->cursorColumn(), 31) << "the hidden begin-time column is never reached";
    press(Qt::Key_Home);
    press(Qt::Key_PageUp);
    EXPECT_EQ(g->cursorRow(), 12 - view.height() / 20);
    press(Qt::Key_PageUp, Qt::NoModifier, 2);
    press(Qt::Key_Up);
    EXPECT_EQ(g->cursorRow(), 1);
    EXPECT_EQ(g->cursorColumn(), 1);
    EXPECT_EQ(pane->clientLeft(), 0);
    EXPECT_EQ(pane->clientTop(), 0);
    // The header and the time column follow the grid, as they do for the scroll bars.
    EXPECT_EQ(b->findChild<board::ScrollContainer *>("dates1")->clientLeft(), 0);
    // The mouse finds the cursor's cell where it shows.
    press(Qt::Key_Right, Qt::NoModifier, 24);
    // Row 9 is 16:00: the fixture's times fill rows 1 to 3, 11:00 is row 4, and five hours later
    // is row 9.
    press(Qt::Key_Down, Qt::NoModifier, 8);
    book(day(25), "16:00", proc, exec, pat); // row 9
    // The grid is scrolled both ways now. The guest's name in the message shows that the click was
    // resolved to the cell under the mouse and not to the one that would be there unscrolled.
    click(b, 25, 9, Qt::MiddleButton);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith(QStringLiteral("Сидорова Мария"))) << shown()[0].text.toStdString();
}

struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<int> bookedBefore; // days of March at 09:00
    std::vector<int> bookedAfter;
    const char *message; // empty: nothing shown
};

class BoardCellKeys : public BoardKeys, public ::testing::WithParamInterface<KeyCase>
{
};

// The cursor goes to 5 March, 09:00 by the arrows; the key acts there as its mouse button would.
TEST_P(BoardCellKeys, ActsOnTheCursorsCellAsItsMouseButton)
{
    const KeyCase &c = GetParam();
    // Booked before the board is opened, so the counts it loads already include these days.
    for (int d : c.bookedBefore)
        book(day(d), "09:00", proc, exec, pat);
    // Three procedures, one every day: this is why Ctrl+Enter on 5 March is expected to book 5, 6
    // and 7.
    prescribe(pat, proc, 3, QStringLiteral("каждый день"));
    board::frmschedule *b = openActive(pat);
    press(Qt::Key_Right, Qt::NoModifier, 4);
    // Down and back up leaves the row as it was, but takes the cursor through a vertical move
    // before the key is tried.
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    ASSERT_EQ(grid(b)->cursorColumn(), 5);
    press(c.key, c.mods);
    QStringList expected;
    // The days in the case must be in ascending order, since the lists are compared element by
    // element.
    for (int d : c.bookedAfter)
        expected << at(d);
    EXPECT_EQ(bookedDays(pat, proc), expected);
    // The text also decides the expected title: one that starts with the guest's name is the
    // listing of the cell, and anything else is a warning.
    const QString message = QString::fromUtf8(c.message);
    if (message.isEmpty())
        EXPECT_TRUE(shown().empty());
    else
        EXPECT_EQ(shown(),
            (std::vector<Shown> {
                {message, message.startsWith(QStringLiteral("Сидорова")) ? QStringLiteral("Состояние ячейки") : Warn,
                    Buttons::Ok}}));
    // The board's numbers are checked apart from the stored rows, from the day before the cursor
    // to the last day used by a case. A day counts 1 if it is listed in bookedAfter and 0 if not.
    for (int d = 4; d <= 8; ++d)
        EXPECT_EQ(count(b, 1, d, 1), int(std::count(c.bookedAfter.begin(), c.bookedAfter.end(), d))) << d;
    EXPECT_EQ(QApplication::focusWidget(), grid(b)) << "the focus stays in the grid";
}

// Ctrl+Delete starts with 5, 6 and 8 booked, so the gap on the 7th shows that removal does not
// stop at the first free day. The keypad's Enter is sent with its own modifier, as a real keyboard
// does, and must still act like the plain one.
INSTANTIATE_TEST_SUITE_P(Keys, BoardCellKeys,
    ::testing::Values(KeyCase {"EnterBooks", Qt::Key_Return, Qt::NoModifier, {}, {5}, ""},
        KeyCase {"KeypadEnterBooks", Qt::Key_Enter, Qt::KeypadModifier, {}, {5}, ""},
        KeyCase {"SpaceBooks", Qt::Key_Space, Qt::NoModifier, {}, {5}, ""},
        KeyCase {"CtrlEnterBooksTheSeries", Qt::Key_Return, Qt::ControlModifier, {}, {5, 6, 7}, ""},
        KeyCase {"DeleteRemoves", Qt::Key_Delete, Qt::NoModifier, {5, 6}, {6}, ""},
        KeyCase {"CtrlDeleteRemovesTheSeries", Qt::Key_Delete, Qt::ControlModifier, {5, 6, 8}, {}, ""},
        KeyCase {"DeleteWhereThePatientIsNot", Qt::Key_Delete, Qt::NoModifier, {6}, {6}, "Здесь нет этого пациента!"},
        KeyCase {"F3ListsTheCell", Qt::Key_F3, Qt::NoModifier, {5}, {5},
            "Сидорова Мария Путевка до: 31.03.2012 23:59:00 Тип: коммерческая Длительность (мин): 30 проц. "
            "бесплатная\r"},
        KeyCase {"ShiftEnterDoesNothing", Qt::Key_Return, Qt::ShiftModifier, {}, {}, ""}),
    [](const ::testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

TEST_F(BoardKeys, FromTheMenuOnlyTheListingKeyActs)
{
    // Placed on 1 March at 09:00, where the cursor starts, so that the Delete keys have a booking
    // under them which they must leave alone.
    book(day(1), "09:00", proc, exec, pat);
    // The board is opened without a guest, so there is nobody for the booking and removing keys to
    // act on.
    board::frmschedule *b = openActive(std::nullopt);
    for (auto [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> {{Qt::Key_Return, Qt::NoModifier},
             {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier},
             {Qt::Key_Delete, Qt::ControlModifier}})
        press(key, mods);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings(), 1);
    press(Qt::Key_F3);
    // Since nothing had been shown before F3, the single message can only be its own.
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, QStringLiteral("Состояние ячейки"));
    EXPECT_EQ(count(b, 1, 1, 1), 1);
}

} // namespace
