// The day's walk for the guide: the patients form, the board and the search driven from the keyboard where a
// receptionist would use it, each step pictured.
#include "dayshots.h"

#include "app/backgroundarea.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "board/countgrid.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "clinic/timerules.h"
#include "forms/frmgrdprc.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "framework/addoptionform.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"
#include "framework/searchclass.h"
#include "framework/searchform.h"
#include "modalwatcher.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace guide {

namespace {

// search() types Surname and then looks for a cell that holds the whole of GuestName, so Surname
// must stay the beginning of GuestName.
const QString GuestName = QStringLiteral("Новикова Анна Петровна");
const QString Surname = QStringLiteral("Новикова");

// Keys pressed where the focus is, as a person presses them.
bool press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
{
    // The focus is read again for each key because a key such as Tab may move it. With times at 0
    // nothing is pressed, which prescribe() relies on when its list already stands on the wanted
    // item. Pending work is settled once, after the last key.
    for (int i = 0; i < times; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClick(focus, key, mods);
    }
    ModalWatcher::settle();
    return true;
}

void type(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return;
        // The letter travels as the event's text with no key code, so Cyrillic arrives whatever
        // the keyboard layout. sendEvent() delivers it at once, and the next letter goes to the
        // widget that has the focus by then.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focus, &up);
    }
    ModalWatcher::settle();
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

void activate(QWidget *window)
{
    // QApplication::focusWidget() is null while no window of the program is active, and press()
    // and type() then do nothing. The wait lasts two seconds at most, and its result is not used:
    // the walk goes on either way.
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 2000);
    ModalWatcher::settle();
}

// One walk, made by a single call of run(). The steps build on each other: addGuest() saves the
// guest, prescribe() adds procedures to it, the load, board and bookings open from the form's
// buttons, and search() finds the same guest again. A dialog is answered by a handler given to
// s.watcher before the key or click that opens it, and s.handled() is asked afterwards.
class Day
{
public:
    Day(Shots &shots, const QString &procedure) : s(shots), m_procedure(procedure) { }

    void run();

private:
    bool addGuest();
    bool prescribe(const QString &procedure, int count);
    int otherProcedureIndex(QComboBox &list) const;
    void load();
    board::frmschedule *openBoard();
    void book(board::frmschedule &board);
    void sheet();
    void search();
    void exitQuestion();
    // The patients form active again, the focus in its name, as after a click on it.
    void backToTheForm();

    // The add dialog answered from the keyboard: the arrows choose the option, Enter adds.
    void expectAddOption(int option, const QString &picture);
    static int count(board::CountGrid &grid, int row, int column);
    static int rowTotal(board::CountGrid &grid, int row);
    static void moveCursor(board::CountGrid &grid, int row, int column);

    Shots &s;
    QString m_procedure;
    // Set by run() before the first step. It points into the frmpatients sub window, so it may be
    // used only until run() closes that window at the end.
    forms::frmpatients *m_form = nullptr;
    QString m_otherProcedure;
};

void Day::expectAddOption(int option, const QString &picture)
{
    // Only registers the answer, so the caller presses Insert afterwards. The option and the
    // picture's name are captured by value because the handler runs after this function has
    // returned.
    s.watcher.expect([this, option, picture](QWidget &dialog) {
        auto *options = qobject_cast<framework::addoptionform *>(&dialog);
        if (!options) {
            s.fail(QStringLiteral("adding a guest asked no option"));
            ModalWatcher::close(dialog);
            return;
        }
        activate(options);
        // The dialog is taken to open on option 1: that one needs Enter alone, and option 2 needs
        // one Down first.
        if (option == 2)
            press(Qt::Key_Down);
        if (!picture.isEmpty())
            s.save(picture, s.framed(dialog));
        press(Qt::Key_Return);
    });
}

bool Day::addGuest()
{
    expectAddOption(1, QStringLiteral("day-add"));
    m_form->txtName->setFocus();
    press(Qt::Key_Insert);
    if (!s.handled() || !m_form->Picbtns1->AddMode) {
        s.fail(QStringLiteral("Insert added no guest"));
        return false;
    }
    activate(s.startup.mainWindow());
    // Everything below is typed to whatever has the focus, so a start in another box would put
    // each value in the wrong place.
    if (focusName() != QStringLiteral("txtName")) {
        s.fail(QStringLiteral("a new guest begins elsewhere than in the name: ") + focusName());
        return false;
    }
    type(GuestName);
    press(Qt::Key_Tab);
    // The boxes' masks put in the points and colons.
    m_form->txtBegintime->selectAll();
    // Digits only, date and then time: 5 March 2024 is typed as 05032024000000. The end lies 13
    // days later at 23:59:00, typed as 18032024235900, so the stay covers fourteen calendar days
    // with both ends counted.
    type(s.workingDate.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("000000"));
    press(Qt::Key_Tab, Qt::NoModifier, 2);
    m_form->txtEndtime->selectAll();
    type(s.workingDate.addDays(13).toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("235900"));
    press(Qt::Key_Tab, Qt::NoModifier, 2);
    // selectAll() moves no focus, so the dates reached their boxes only if the Tabs did. Arriving
    // at this box confirms the count of Tabs; a change to the form's tab order shows up here.
    if (focusName() != QStringLiteral("cboPasstype")) {
        s.fail(QStringLiteral("Tab does not reach \"Тип путевки\": ") + focusName());
        return false;
    }
    press(Qt::Key_Down, Qt::NoModifier, 2);
    s.save(QStringLiteral("day-guest"), s.subWindow(QStringLiteral("frmpatients"))->grab().toImage());
    press(Qt::Key_S, Qt::ControlModifier);
    // Leaving edit mode is the sign of a completed save; a form still in EditMode has kept the
    // guest unsaved.
    if (m_form->Picbtns1->EditMode) {
        s.fail(QStringLiteral("Ctrl+S did not save the new guest"));
        return false;
    }
    return true;
}

// Gives the first entry whose trimmed text differs from m_procedure, or -1 when the list holds no
// other.
int Day::otherProcedureIndex(QComboBox &list) const
{
    for (int i = 0; i < list.count(); ++i)
        if (list.itemText(i).trimmed() != m_procedure)
            return i;
    return -1;
}

// Adds one row to the procedures grid and saves it: option 2 of the add dialog, F2 for the list in
// the procedure's cell, Right to the next cell, F2 again for the count. An empty `procedure` asks
// for one other than m_procedure.
bool Day::prescribe(const QString &procedure, int count)
{
    expectAddOption(2, QString());
    press(Qt::Key_Insert);
    if (!s.handled() || !m_form->Picbtns1->EditMode) {
        s.fail(QStringLiteral("Insert added no prescription"));
        return false;
    }
    activate(s.startup.mainWindow());
    m_form->grdProcedures->setFocus();
    press(Qt::Key_F2);
    // F2 gives the focus to the cell's editor, so the type of the focused widget tells whether the
    // expected editor opened.
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    if (!list) {
        s.fail(QStringLiteral("F2 opened no list of procedures"));
        return false;
    }
    int wanted = -1;
    for (int i = 0; i < list->count() && wanted < 0; ++i)
        if (list->itemText(i).trimmed() == procedure)
            wanted = i;
    if (procedure.isEmpty()) {
        wanted = otherProcedureIndex(*list);
        m_otherProcedure = wanted >= 0 ? list->itemText(wanted).trimmed() : QString();
    }
    if (wanted < 0) {
        s.fail(QStringLiteral("no procedure to prescribe"));
        return false;
    }
    // The list is walked by arrow keys from where it stands: from entry 1 to entry 4 is three
    // times Down, from 4 to 1 three times Up, and a difference of 0 presses nothing.
    const int steps = wanted - list->currentIndex();
    press(steps > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier, qAbs(steps));
    press(Qt::Key_Return);
    press(Qt::Key_Right);
    press(Qt::Key_F2);
    if (auto *spinner = qobject_cast<QSpinBox *>(QApplication::focusWidget())) {
        // Selecting the old number makes the typed digits replace it; otherwise a 5 typed beside a
        // 1 would give 15 or 51.
        spinner->findChild<QLineEdit *>()->selectAll();
        type(QString::number(count));
        press(Qt::Key_Return);
    } else {
        s.fail(QStringLiteral("F2 opened no count"));
    }
    press(Qt::Key_S, Qt::ControlModifier);
    if (m_form->Picbtns1->EditMode) {
        s.fail(QStringLiteral("Ctrl+S did not save the prescription"));
        return false;
    }
    return true;
}

void Day::load()
{
    s.watcher.expect([this](QWidget &list) {
        // The column is found by its caption, not by its position. Making the procedure's cell
        // current marks its row in the picture; when nothing matches, the list is pictured as it
        // opened.
        if (auto *grid = list.findChild<framework::RecordGrid *>()) {
            const QAbstractItemModel *m = grid->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Процедура")
                        && m->index(r, c).data().toString().trimmed() == m_procedure)
                        grid->setCurrentIndex(m->index(r, c));
        }
        ModalWatcher::settle();
        s.save(QStringLiteral("day-load"), s.framed(list));
        ModalWatcher::close(list);
    });
    QTest::mouseClick(m_form->cmdLoad, Qt::LeftButton);
    if (!s.handled())
        s.fail(QStringLiteral("the new guest's load showed no list"));
}

board::frmschedule *Day::openBoard()
{
    QTest::mouseClick(m_form->cmdSchedule, Qt::LeftButton);
    ModalWatcher::settle();
    QMdiSubWindow *sub = s.subWindow(QStringLiteral("frmschedule"));
    auto *board = sub ? qobject_cast<board::frmschedule *>(sub->widget()) : nullptr;
    // A page number of 0 means the board has no page to book on, and book() passes the number on
    // to setka(). After a null result run() leaves out the booking and goes on with the sheet.
    if (!board || board->activePage() == 0) {
        s.fail(QStringLiteral("the new guest's board did not open"));
        return nullptr;
    }
    return board;
}

int Day::count(board::CountGrid &grid, int row, int column)
{
    // Rows and columns count from 1 here, as the grid's cursor does, while the model counts from
    // 0: cell (1, 1) is index(0, 0). An empty cell reads as 0.
    return grid.model()->index(row - 1, column - 1).data().toInt();
}

int Day::rowTotal(board::CountGrid &grid, int row)
{
    int total = 0;
    for (int c = 1; c <= grid.dayColumns(); ++c)
        total += count(grid, row, c);
    return total;
}

void Day::moveCursor(board::CountGrid &grid, int row, int column)
{
    // Home goes first because the columns are then walked only to the right, while rows are walked
    // either way. From row 5 to row 3 is two times Up. The loops end only on the exact cell, so
    // row and column must lie within the grid.
    QTest::keyClick(&grid, Qt::Key_Home);
    while (grid.cursorRow() > row)
        QTest::keyClick(&grid, Qt::Key_Up);
    while (grid.cursorRow() < row)
        QTest::keyClick(&grid, Qt::Key_Down);
    while (grid.cursorColumn() < column)
        QTest::keyClick(&grid, Qt::Key_Right);
    ModalWatcher::settle();
}

// Finds bookable cells by trying: a key is pressed on a free cell, the counts are read again, and
// an attempt that drew a question or gave too little is taken back before the next cell.
void Day::book(board::frmschedule &board)
{
    activate(s.startup.mainWindow());
    board::CountGrid *grid = board.setka(board.activePage())->grid();
    grid->setFocus();
    const QList<QDate> days = board.days();
    const int rows = grid->model()->rowCount();
    int dismissed = 0;
    // What the rules say while a cell is looked for is answered "Отмена": nothing is booked then.
    s.watcher.setStanding([&dismissed](QWidget &box) {
        ++dismissed;
        ModalWatcher::close(box);
    });

    // One booking with Enter on the first free weekday cell of the second day that takes it without a question.
    int bookedRow = 0;
    // Columns 2 to 6 are tried from left to right, fewer when the board has fewer days: 4 days
    // give columns 2 to 4. The list of days counts from 0, hence days.at(c - 1).
    for (int c = 2; c <= qMin(int(days.size()), 6) && !bookedRow; ++c) {
        if (clinic::isSunday(days.at(c - 1)))
            continue;
        for (int r = 1; r <= rows && !bookedRow; ++r) {
            if (count(*grid, r, c) != 0)
                continue;
            moveCursor(*grid, r, c);
            // Cleared just before the key, so that it counts only the boxes this attempt raised.
            dismissed = 0;
            QTest::keyClick(grid, Qt::Key_Return);
            ModalWatcher::settle();
            if (count(*grid, r, c) == 1 && dismissed == 0) {
                bookedRow = r;
                s.save(QStringLiteral("day-book"), s.subWindow(QStringLiteral("frmschedule"))->grab().toImage());
            } else if (count(*grid, r, c) != 0) {
                // The booking went in, but not as a clean single one, so it is deleted and the
                // next attempt starts from the same board.
                QTest::keyClick(grid, Qt::Key_Delete);
            }
        }
    }
    if (!bookedRow)
        s.fail(QStringLiteral("no cell took the new guest's booking"));

    // A series with Ctrl+Enter, two rows further down, from the first day.
    bool series = false;
    // A booking in row 4 makes the search begin at row 6; with none made, bookedRow is 0 and it
    // begins at row 2.
    for (int r = bookedRow + 2; r <= rows && !series; ++r) {
        for (int c = 1; c <= 3 && !series; ++c) {
            if (clinic::isSunday(days.at(c - 1)) || count(*grid, r, c) != 0)
                continue;
            moveCursor(*grid, r, c);
            // The row may already hold bookings on other days, so the series is measured by the
            // growth of the total: from 2 to 7 is five new ones and passes, from 2 to 4 is two and
            // is taken back with Ctrl+Delete.
            const int before = rowTotal(*grid, r);
            dismissed = 0;
            QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
            ModalWatcher::settle();
            if (rowTotal(*grid, r) - before >= 3 && dismissed == 0) {
                series = true;
                s.save(QStringLiteral("day-series"), s.subWindow(QStringLiteral("frmschedule"))->grab().toImage());
            } else if (rowTotal(*grid, r) != before) {
                QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            }
        }
    }
    if (!series)
        s.fail(QStringLiteral("no cell took the new guest's series"));
    // The standing handler refers to the local `dismissed`, so it must be gone before this
    // function returns.
    s.watcher.setStanding({});
}

void Day::sheet()
{
    QTest::mouseClick(m_form->cmdPatientSchedule, Qt::LeftButton);
    ModalWatcher::settle();
    // The bookings open as a sub window of the main window and are looked up by name, whereas the
    // print preview is met by a handler, which has to be registered before the click on cmdPrint.
    QMdiSubWindow *sub = s.subWindow(QStringLiteral("frmgrdprc"));
    auto *bookings = sub ? qobject_cast<forms::frmgrdprc *>(sub->widget()) : nullptr;
    if (!bookings) {
        s.fail(QStringLiteral("the new guest's bookings did not open"));
        return;
    }
    s.save(QStringLiteral("day-bookings"), sub->grab().toImage());
    // "Печать": the sheet of the bookings from the day the run was started for.
    s.watcher.expect([this](QWidget &preview) {
        ModalWatcher::settle();
        s.save(QStringLiteral("day-sheet"), s.framed(preview));
        ModalWatcher::close(preview);
    });
    QTest::mouseClick(bookings->cmdPrint, Qt::LeftButton);
    if (!s.handled())
        s.fail(QStringLiteral("the sheet showed no preview"));
    sub->close();
    ModalWatcher::settle();
}

void Day::search()
{
    // Found by the beginning of the surname, "равно"; the list names everyone who matches.
    s.watcher.expect([this](QWidget &dialog) {
        auto *find = qobject_cast<framework::searchform *>(&dialog);
        if (!find) {
            s.fail(QStringLiteral("Ctrl+F opened no search"));
            ModalWatcher::close(dialog);
            return;
        }
        activate(find);
        framework::searchclass *body = find->Searchclass1;
        body->cboFields1->setFocus();
        // Stops on the field NAME, or on the last field when NAME is not offered; without the
        // second condition the loop would never end in that case.
        while (body->cboFields1->currentText() != QStringLiteral("NAME")
            && body->cboFields1->currentIndex() + 1 < body->cboFields1->count())
            press(Qt::Key_Down);
        body->txtExpr1->setFocus();
        type(Surname);
        s.save(QStringLiteral("search"), s.framed(dialog));
        QTest::mouseClick(find->cmdSearch, Qt::LeftButton);
    });
    s.watcher.expect([this](QWidget &dialog) {
        auto *list = qobject_cast<framework::ListWindow *>(&dialog);
        if (!list) {
            s.fail(QStringLiteral("the search found no list"));
            ModalWatcher::close(dialog);
            return;
        }
        activate(list);
        framework::RecordGrid *grid = list->grid();
        const QAbstractItemModel *m = grid->model();
        // Others may share the surname, so the cell with the full name is made current before
        // Enter picks the row. The check of txtName at the end of search() shows whether the right
        // guest came back.
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString().trimmed() == GuestName)
                    grid->setCurrentIndex(m->index(r, c));
        ModalWatcher::settle();
        s.save(QStringLiteral("search-found"), s.framed(dialog));
        QTest::keyClick(list, Qt::Key_Return);
    });
    backToTheForm();
    press(Qt::Key_F, Qt::ControlModifier);
    if (!s.handled())
        s.fail(QStringLiteral("the search by surname did not run"));
    if (m_form->txtName->text().trimmed() != GuestName)
        s.fail(QStringLiteral("the search did not bring the new guest back"));
}

void Day::backToTheForm()
{
    activate(s.startup.mainWindow());
    if (QMdiSubWindow *sub = s.subWindow(QStringLiteral("frmpatients")))
        s.startup.mainWindow()->mdiArea()->setActiveSubWindow(sub);
    // The name gets the focus last, since activating the main window or the sub window can move
    // the focus to another widget.
    m_form->txtName->setFocus();
    ModalWatcher::settle();
}

void Day::exitQuestion()
{
    backToTheForm();
    // Ctrl+E begins the edit, and the changed name is left unsaved so that leaving the program has
    // something to ask about.
    press(Qt::Key_E, Qt::ControlModifier);
    m_form->txtName->setFocus();
    m_form->txtName->selectAll();
    type(QStringLiteral("Новикова Анна Павловна"));
    s.watcher.expect([this](QWidget &box) {
        s.save(QStringLiteral("exit-question"), s.framed(box));
        // Cancel keeps the program running with the edit still held, which is checked below before
        // Esc drops it. The changed name is thus never saved.
        ModalWatcher::close(box, QMessageBox::Cancel);
    });
    s.clickPad(QStringLiteral("exit"));
    if (!s.handled())
        s.fail(QStringLiteral("\"Выход\" asked nothing with an edit held"));
    if (!m_form->Picbtns1->EditMode)
        s.fail(QStringLiteral("\"Отмена\" did not keep the edit"));
    backToTheForm();
    press(Qt::Key_Escape);
    if (m_form->Picbtns1->EditMode)
        s.fail(QStringLiteral("Esc did not revert the edit"));
}

void Day::run()
{
    s.clickPad(QStringLiteral("patients"));
    QMdiSubWindow *sub = s.subWindow(QStringLiteral("frmpatients"));
    m_form = sub ? qobject_cast<forms::frmpatients *>(sub->widget()) : nullptr;
    if (!m_form) {
        s.fail(QStringLiteral("the patients form did not open for the day's walk"));
        return;
    }
    activate(s.startup.mainWindow());
    // Evaluated from left to right and ended at the first failure, because the later steps need
    // the saved guest and both prescriptions: 5 of m_procedure and 3 of another. The steps after
    // this report their failures, and the walk goes on.
    if (!addGuest() || !prescribe(m_procedure, 5) || !prescribe(QString(), 3))
        return;
    s.save(QStringLiteral("day-prescriptions"), sub->grab().toImage());
    load();
    if (board::frmschedule *board = openBoard()) {
        book(*board);
        s.subWindow(QStringLiteral("frmschedule"))->close();
        ModalWatcher::settle();
    }
    sheet();
    search();
    exitQuestion();
    sub->close();
    ModalWatcher::settle();
}

} // namespace

void walkTheDay(Shots &shots, const QString &procedure)
{
    Day(shots, procedure).run();
}

} // namespace guide
