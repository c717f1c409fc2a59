// Every form the menu opens and every view of a patient, walked through the accessibility interfaces as
// assistive technology reads it: no button, check box, page tab or field without a name; grids heard as
// they are shown, names and not codes, heads by their captions; every control of a window named apart; a
// board cell heard with its day, time, count, capacity and fullness.
#include "accessiblewalk.h"
#include "board/countgrid.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "board/registration.h"
#include "forms/frmgrdprc.h"
#include "forms/frmpatdoct.h"
#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "shellfixture.h"
#include "store/database.h"
#include "support/rawsql.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>

namespace {

// The roles whose items must carry a name of their own. A role left out here is still walked
// through by nameless(), but neither counted nor checked.
bool isButtonLike(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    default:
        return false;
    }
}

// Fields that a person types in or picks from; the cells of a grid are named by their column heads.
bool isField(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

// The visible button-like items and fields without a name, by their objects' names; `seen` counts every one
// walked.
void nameless(QAccessibleInterface *item, QStringList &out, int &seen)
{
    // The return leaves out everything below the item as well, so the children of a hidden panel
    // are neither counted nor reported.
    if (!item || !item->isValid() || item->state().invisible)
        return;
    // The grid itself counts as seen, so a form that holds nothing but a grid still passes the
    // check that something was walked.
    if (item->role() == QAccessible::Table) {
        ++seen;
        return; // a grid's cells, heads and editors are read through the grid
    }
    if (isButtonLike(item->role()) || isField(item->role())) {
        ++seen;
        // A name made only of spaces counts as missing.
        if (item->text(QAccessible::Name).trimmed().isEmpty()) {
            // An accessible item need not have a QObject behind it; such a one is reported as a
            // question mark.
            QObject *o = item->object();
            out << (o ? o->metaObject()->className() + QStringLiteral(" ") + o->objectName() : QStringLiteral("?"));
        }
    }
    // Buttons and fields are descended into as well, so the parts of a compound control are
    // checked besides the control.
    for (int i = 0; i < item->childCount(); ++i)
        nameless(item->child(i), out, seen);
}

// The base of the tests here: a running shell from ShellTest, with the dialog handler that a test
// sets taken away again at its end.
class Accessibility : public shelltest::ShellTest
{
protected:
    void TearDown() override
    {
        // The handler outlives the test's body, and one of them holds references to locals of that
        // body. It is dropped before the shell is taken down, so that a dialog opened while
        // closing cannot reach them.
        framework::DialogRunner::setHandler({});
        ShellTest::TearDown();
    }
};

} // namespace

// Opens each form in the application's register in turn, walks its accessible items and closes it.
// The list of names comes from the register, so a form added there is checked with no change here.
TEST_F(Accessibility, EveryFormOfTheMenuHasNamesOnEveryButtonAndField)
{
    start();
    ASSERT_NE(window(), nullptr);
    // A pair with a timetable, so that the board has a page and its tab.
    const store::Database &db = *framework::app().database;
    support::run(db, "INSERT INTO executors VALUES (1, 'Петрова Анна')");
    support::run(db, "INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 3, -1)");
    support::run(db, "INSERT INTO executors_procedures VALUES (1, 1)");
    support::run(db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01')");
    // Dialogs that a form opens by itself are closed at once.
    framework::DialogRunner::setHandler([](QDialog &) { return int(QDialog::Rejected); });

    const QStringList forms = framework::app().forms.names();
    // With an empty register the loop would check nothing and the test would pass.
    ASSERT_FALSE(forms.isEmpty());
    for (const QString &name : forms) {
        SCOPED_TRACE(name.toStdString());
        framework::kurform *form = framework::app().forms.open(name);
        // Lets the form finish opening before it is walked.
        settle();
        if (!form)
            continue; // a dialog-like form that has already closed
        QStringList missing;
        int seen = 0;
        nameless(QAccessible::queryAccessibleInterface(form), missing, seen);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
        // An empty list of missing names proves nothing when the walk met no item, as with a null
        // interface or an invisible form; the count tells the two apart.
        EXPECT_GT(seen, 0) << "a form without any button";
        // A form inside the main window is closed through its subwindow, any other by itself, so
        // that none stays open while the next is walked.
        if (QMdiSubWindow *sub = subWindow(name))
            sub->close();
        else
            form->close();
        settle();
    }
}

// The same walk over three views opened for patient 1, who has a prescription and a booking, so
// that the views have rows to show.
TEST_F(Accessibility, EveryViewOfAPatientHasNamesOnEveryButtonAndField)
{
    start();
    const store::Database &db = *framework::app().database;
    support::run(db, "INSERT INTO executors VALUES (1, 'Петрова Анна')");
    support::run(db, "INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 3, -1)");
    support::run(db, "INSERT INTO executors_procedures VALUES (1, 1)");
    support::run(db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01')");
    support::run(db,
        "INSERT INTO patients VALUES (1, 'Иванов Иван Иванович', '2012-02-01 00:00:00', '2012-02-20 23:59:00', "
        "'коммерческая')");
    support::run(db, "INSERT INTO patients_procedures VALUES (1, 1, 5, 'каждый день')");
    // The booking of 3 February lies between the patient's two dates, 1 and 20 February.
    support::run(db, "INSERT INTO schedule VALUES ('2012-02-03 09:00:00', 1, 1, 1, 30, 0)");
    framework::DialogRunner::setHandler([](QDialog &) { return int(QDialog::Rejected); });

    struct View
    {
        const char *name;
        // The three functions may return form types of their own; std::function turns each result
        // into a QWidget pointer.
        std::function<QWidget *()> open;
    };
    const View views[] {
        {"frmpatdoct", [] { return forms::frmpatdoct::open(1); }},
        {"frmgrdprc", [] { return forms::frmgrdprc::open(1); }},
        {"frmschedule of the patient", [] { return board::openSchedule(1); }},
    };
    for (const auto &[name, open] : views) {
        SCOPED_TRACE(name);
        QWidget *view = open();
        settle();
        // Unlike a form of the menu, a view that does not open fails the test here.
        ASSERT_NE(view, nullptr);
        QStringList missing;
        int seen = 0;
        nameless(QAccessible::queryAccessibleInterface(view), missing, seen);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_GT(seen, 0);
        view->close();
        settle();
    }
}

// Two executors share one procedure, each with a timetable, which makes two pages and so two tabs.
// Both tabs are checked for role, name and selection.
TEST_F(Accessibility, TheBoardsPageTabsArePageTabsNamedByTheirCaptionsAndSelectedWhenShown)
{
    start();
    const store::Database &db = *framework::app().database;
    support::run(db, "INSERT INTO executors VALUES (1, 'Петрова Анна'), (2, 'Иванов Пётр')");
    support::run(db, "INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 3, -1)");
    support::run(db, "INSERT INTO executors_procedures VALUES (1, 1), (2, 1)");
    support::run(
        db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01'), (2, 1, '10:00', 30, '2012-01-01')");
    framework::kurform *board = framework::app().forms.open(QStringLiteral("frmschedule"));
    ASSERT_NE(board, nullptr);
    settle();
    QList<QToolButton *> tabs;
    // Page tabs are told from the board's other tool buttons by their `pageTab` property, not by
    // object name or caption.
    for (QToolButton *b : board->findChildren<QToolButton *>())
        if (b->property("pageTab").toBool())
            tabs << b;
    // Fatal, because the last check reads tabs[0], and because a loop over no tabs would pass.
    ASSERT_EQ(tabs.size(), 2);
    for (QToolButton *tab : tabs) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(tab);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::PageTab);
        EXPECT_EQ(item->text(QAccessible::Name), tab->text());
        // Compared with the button's own checked state, so the test need not know which page the
        // board shows first.
        EXPECT_EQ(item->state().selected, tab->isChecked());
    }
    // The 3 in brackets is the capacity given to the procedure above.
    EXPECT_TRUE(tabs[0]->text().contains(QStringLiteral("Массаж (3)")));
}

namespace {

// A pair with a timetable, a procedure with the code 17 prescribed to a guest, and one booking.
void fillClinic(const store::Database &db)
{
    support::run(db, "INSERT INTO executors VALUES (1, 'Петрова Анна')");
    // The code 17 is unlike every other value a grid could show here, such as the count 5, so a
    // code heard in place of the name stands out.
    support::run(db, "INSERT INTO procedures VALUES (17, 'Массаж', 'неважно', 3, -1)");
    support::run(db, "INSERT INTO executors_procedures VALUES (1, 17)");
    support::run(db, "INSERT INTO graphics VALUES (1, 17, '09:00', 30, '2012-01-01')");
    support::run(db, "INSERT INTO doctors VALUES (1, 'Сидоров Олег')");
    support::run(db,
        "INSERT INTO patients VALUES (1, 'Иванов Иван Иванович', '2012-02-01 00:00:00', '2012-02-20 23:59:00', "
        "'коммерческая')");
    support::run(db, "INSERT INTO patients_procedures VALUES (1, 17, 5, 'каждый день')");
    support::run(db, "INSERT INTO schedule VALUES ('2012-02-03 09:00:00', 17, 1, 1, 30, 0)");
}

// The shown form of that name, wherever it was opened.
QWidget *shownForm(const QString &name)
{
    // Goes over all widgets of the application, since a form may stand inside the main window or
    // by itself. The cast passes over other widgets of the same name, and the visibility check
    // passes over hidden forms. The first match is taken, and null is returned when there is none.
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && qobject_cast<framework::kurform *>(w) && w->isVisible())
            return w;
    return nullptr;
}

QString faultsText(const a11y::Walk &walk)
{
    return walk.faults.join(QStringLiteral("\n"));
}

} // namespace

// Walks the windows in the order a user would reach them: the menu's forms with the dialogs of
// their buttons, then the guests' form, its editing, and the three views opened from it. The
// dialogs are walked by the handler while the click that opened them is still running; their names
// are collected and compared at the end.
TEST_F(Accessibility, EveryWindowOfTheMenuThePatientAndTheBoardIsHeardAsShown)
{
    start();
    fillClinic(*framework::app().database);
    // Every dialog a button opens is walked as it shows, then closed.
    QStringList dialogs;
    framework::DialogRunner::setHandler([&](QDialog &dialog) {
        dialog.show(); // what is hidden is not heard
        const a11y::Walk walk = a11y::walkWindow(&dialog);
        dialog.hide();
        dialogs << dialog.objectName();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning int cannot do. The dialog is therefore always answered, whatever the walk
        // found.
        EXPECT_TRUE(walk.faults.isEmpty()) << dialog.objectName().toStdString() << ":\n"
                                           << faultsText(walk).toStdString();
        EXPECT_GT(walk.controls, 0) << dialog.objectName().toStdString();
        return int(QDialog::Rejected);
    });
    const auto walkShown = [&](const QString &name) {
        SCOPED_TRACE(name.toStdString());
        QWidget *form = shownForm(name);
        // A fatal failure inside this function leaves only the function; the test goes on with its
        // next step.
        ASSERT_NE(form, nullptr);
        const a11y::Walk walk = a11y::walkWindow(form);
        EXPECT_TRUE(walk.faults.isEmpty()) << faultsText(walk).toStdString();
        EXPECT_GT(walk.controls, 0);
    };
    const auto click = [&](const QString &form, const QString &button) {
        // Puts form and button, as in `frmdoct.cmdFind`, into the message of whatever fails during
        // the click, the checks of the dialog it opens included.
        SCOPED_TRACE((form + QLatin1Char('.') + button).toStdString());
        QWidget *shown = shownForm(form);
        ASSERT_NE(shown, nullptr);
        auto *b = shown->findChild<QAbstractButton *>(button);
        ASSERT_NE(b, nullptr);
        // click() does nothing on a disabled button, so without this check a dialog that never
        // opened would go unnoticed here.
        ASSERT_TRUE(b->isEnabled());
        b->click();
        settle();
    };

    // The forms of the menu, with the dialogs their buttons open.
    const QList<QPair<QString, QStringList>> menuForms {
        {QStringLiteral("frmdoct"), {QStringLiteral("cmdFind")}},
        {QStringLiteral("frmproc"), {QStringLiteral("cmdFind")}},
        {QStringLiteral("frmexec"), {QStringLiteral("cmdFind")}},
        {QStringLiteral("frmexecproc"), {QStringLiteral("cmdFind"), QStringLiteral("cmdCalendar")}},
        {QStringLiteral("frminput"), {QStringLiteral("cmdCalendar0"), QStringLiteral("cmdCalendar1")}},
        {QStringLiteral("frmschedule"), {}},
    };
    for (const auto &[name, buttons] : menuForms) {
        // The name is streamed here because the trace set in walkShown() is not in force yet.
        ASSERT_NE(framework::app().forms.open(name), nullptr) << name.toStdString();
        settle();
        // The form is walked first as it opens, before a dialog's answer can change it.
        walkShown(name);
        for (const QString &button : buttons)
            click(name, button);
        // Closed before the next one opens. The board is opened again below for the guest, and
        // shownForm() goes by name alone, so the menu's board must not be left showing.
        subWindow(name)->close();
        settle();
    }

    // The guests' form, the views of its guest and the board opened for the guest.
    ASSERT_NE(framework::app().forms.open(QStringLiteral("frmpatients")), nullptr);
    settle();
    walkShown(QStringLiteral("frmpatients"));
    // The order matters: cmdEdit comes last because the walk after this loop is of the form being
    // edited.
    for (const char *button : {"cmdFind", "cmdLoad", "cmdEdit"})
        click(QStringLiteral("frmpatients"), QString::fromLatin1(button));
    // Editing: the delete marks shown, the calendars of the voucher at hand.
    walkShown(QStringLiteral("frmpatients"));
    // The two calendars are opened while the form is being edited; cmdEdit is clicked for the
    // second time only after them.
    for (const char *button : {"cmdBeginCalendar", "cmdEndCalendar", "cmdEdit"})
        click(QStringLiteral("frmpatients"), QString::fromLatin1(button));
    // The first element spells out std::pair to fix the type of the list; the braces after it are
    // then read as the same pair.
    for (const auto &[button, form] :
        {std::pair {"cmdDoctors", "frmpatdoct"}, {"cmdPatientSchedule", "frmgrdprc"}, {"cmdSchedule", "frmschedule"}}) {
        // The view is opened by the button of the guests' form, so it shows that form's guest. The
        // guests' form stays open throughout.
        click(QStringLiteral("frmpatients"), QString::fromLatin1(button));
        walkShown(QString::fromLatin1(form));
        if (QStringLiteral("frmpatdoct") == QLatin1String(form))
            click(QStringLiteral("frmpatdoct"), QStringLiteral("cmdCalendar"));
        shownForm(QString::fromLatin1(form))->close();
        settle();
    }
    // Several buttons open the same kind of dialog, and the order of the clicks is of no interest:
    // each name is kept once and sorted, as the expected list is.
    dialogs.removeDuplicates();
    dialogs.sort();
    // Proves that the clicks really brought up the four kinds of dialog: the checks in the handler
    // say nothing when it is not called.
    EXPECT_EQ(dialogs,
        QStringList({QStringLiteral("calendar"), QStringLiteral("listwindow"), QStringLiteral("searchform"),
            QStringLiteral("timecalendar")}));
}

// Reads the one prescription of fillClinic() cell by cell through the table interface. The
// procedure is stored as 17 and must be heard as its name, and each cell must lead to the caption
// of its column.
TEST_F(Accessibility, APrescriptionsProcedureIsHeardByItsNameAndTheGridByItsHeads)
{
    start();
    fillClinic(*framework::app().database);
    ASSERT_NE(framework::app().forms.open(QStringLiteral("frmpatients")), nullptr);
    settle();
    auto *grid = shownForm(QStringLiteral("frmpatients"))->findChild<QTableView *>(QStringLiteral("grdProcedures"));
    ASSERT_NE(grid, nullptr);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Назначенные процедуры"));
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    // One row for the one prescription; fatal, as the cells of row 0 are read below.
    ASSERT_EQ(cells->rowCount(), 1);
    // The delete mark, then the procedure, the count and the frequency.
    const QStringList heads {QStringLiteral("Пометка удаления"), QStringLiteral("Процедура"),
        QStringLiteral("Количество"), QStringLiteral("Частота")};
    // The delete mark has no text of its own, so an empty name is expected there; its meaning is
    // heard from the head.
    const QStringList heard {QString(), QStringLiteral("Массаж"), QStringLiteral("5"), QStringLiteral("каждый день")};
    // Keeps the loop within both the grid and the two lists, which are read by the same column
    // number.
    ASSERT_EQ(cells->columnCount(), heads.size());
    for (int column = 0; column < heads.size(); ++column) {
        QAccessibleInterface *cell = cells->cellAt(0, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), heard[column]) << column;
        const QList<QAccessibleInterface *> head = cell->tableCellInterface()->columnHeaderCells();
        // Exactly one head a cell: with none, head[0] would be out of range, and with two a reader
        // would hear both.
        ASSERT_EQ(head.size(), 1);
        EXPECT_EQ(head[0]->text(QAccessible::Name), heads[column]);
    }
}

// Checks the heads twice over: the labels above the board, and the heads that the cells of the
// executor's grid refer to.
TEST_F(Accessibility, TheBoardsHeadsAreHeardAsDaysAndTimes)
{
    start();
    fillClinic(*framework::app().database);
    // Cast to the board's own class to reach setka(), which the common form type returned by
    // open() may not offer.
    auto *board = dynamic_cast<board::frmschedule *>(framework::app().forms.open(QStringLiteral("frmschedule")));
    ASSERT_NE(board, nullptr);
    settle();
    // 2 February 2012, the first day of the period, is a Thursday.
    auto *day = board->findChild<QLabel *>(QStringLiteral("d20120202"));
    // The weekday's label has the same eight digits of the date in its name, set apart by an
    // underscore.
    auto *weekday = board->findChild<QLabel *>(QStringLiteral("d_20120202"));
    ASSERT_NE(day, nullptr);
    ASSERT_NE(weekday, nullptr);
    // The label shows a shortened date with a bar before it, while the name heard is the date in
    // full.
    EXPECT_EQ(day->text(), QStringLiteral("|2 ФЕВ"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(day)->text(QAccessible::Name), QStringLiteral("2 февраля 2012"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(weekday)->text(QAccessible::Name), QStringLiteral("четверг"));

    board::CountGrid *grid = board->setka(1)->grid();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    // The grid is named by its executor and its procedure, with the capacity 3 in brackets.
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Записи: Петрова Анна Массаж (3)"));
    QAccessibleTableInterface *cells = table->tableInterface();
    ASSERT_EQ(cells->rowCount(), 1);
    ASSERT_EQ(cells->columnCount(), 32); // 31 days and the begin time
    // Gives the name of the cell's only head. With any other number of heads it gives a text such
    // as `2 heads`, so that the failed comparison shows how many there were.
    const auto headOf = [&](int column, bool rowHead = false) {
        const QList<QAccessibleInterface *> heads = rowHead
            ? cells->cellAt(0, column)->tableCellInterface()->rowHeaderCells()
            : cells->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
        return heads.size() == 1 ? heads[0]->text(QAccessible::Name) : QStringLiteral("%1 heads").arg(heads.size());
    };
    EXPECT_EQ(headOf(0), QStringLiteral("2 февраля 2012, четверг"));
    // February 2012 has 29 days: columns 0 to 27 are 2 to 29 February, and column 28 is 1 March.
    // It is four whole weeks after column 0, hence the same weekday.
    EXPECT_EQ(headOf(28), QStringLiteral("1 марта 2012, четверг"));
    // The days take columns 0 to 30, which leaves the last one for the begin time.
    EXPECT_EQ(headOf(31), QStringLiteral("Время начала"));
    EXPECT_EQ(headOf(0, true), QStringLiteral("09:00"));
}

namespace {

// One state of the cell: the two numbers that bring it about and the two texts expected of it.
struct CellCase
{
    const char *name;
    // Zero stands for no limit, as the last case shows.
    int capacity; // the procedure's `peoples`
    int booked; // at 09:00 on 2 February
    // The name carries day, time and numbers; the description below carries only the state.
    const char *heard;
    const char *description;
};

// Takes its cases as parameters and keeps the clean-up of the dialog handler from Accessibility.
class BoardCell : public Accessibility, public ::testing::WithParamInterface<CellCase>
{
};

} // namespace

// Builds a board with one pair and the case's bookings, then reads the first cell. The cell of the
// next day is read too: it is heard as free in every case, so a day without bookings is free even
// when the capacity has no limit.
TEST_P(BoardCell, TellsItsDayTimeCountCapacityAndFullness)
{
    const CellCase &c = GetParam();
    start();
    const store::Database &db = *framework::app().database;
    support::run(db, "INSERT INTO executors VALUES (1, 'Петрова Анна')");
    // The temporary string behind c_str() lives until the end of the whole statement, so the
    // pointer is good for the length of the call.
    support::run(db,
        QStringLiteral("INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', %1, -1)")
            .arg(c.capacity)
            .toStdString()
            .c_str());
    support::run(db, "INSERT INTO executors_procedures VALUES (1, 1)");
    support::run(db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01')");
    // The bookings differ only in the fourth value, which runs from 1 to `booked`; with 0 none is
    // made.
    for (int i = 1; i <= c.booked; ++i)
        support::run(db,
            QStringLiteral("INSERT INTO schedule VALUES ('2012-02-02 09:00:00', 1, 1, %1, 30, 0)")
                .arg(i)
                .toStdString()
                .c_str());
    auto *board = dynamic_cast<board::frmschedule *>(framework::app().forms.open(QStringLiteral("frmschedule")));
    ASSERT_NE(board, nullptr);
    settle();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(board->setka(1)->grid());
    // Row 0 is the only time, 09:00, and column 0 is 2 February, the day of the bookings.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.heard));
    EXPECT_EQ(cell->text(QAccessible::Description), QString::fromUtf8(c.description));
    // The next day has no booking.
    EXPECT_EQ(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Description), QStringLiteral("свободно"));
}

// Covers both sides of the limit: 0, 3 and 4 booked of 4 are heard as free, as having places and
// as full. With capacity 0, two bookings leave the cell without limit and not overfull. The names
// become part of the tests' names, so they must differ and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Accessibility, BoardCell,
    ::testing::Values(CellCase {"Empty", 4, 0, "2 февраля 2012, 09:00: записано 0 из 4", "свободно"},
        CellCase {"NotFull", 4, 3, "2 февраля 2012, 09:00: записано 3 из 4", "есть места"},
        CellCase {"Full", 4, 4, "2 февраля 2012, 09:00: записано 4 из 4, мест нет", "мест нет"},
        CellCase {"NoLimit", 0, 2, "2 февраля 2012, 09:00: записано 2, без ограничения мест", "без ограничения мест"}),
    [](const ::testing::TestParamInfo<CellCase> &info) { return std::string(info.param.name); });
