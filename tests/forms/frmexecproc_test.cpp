// The timetables form, driven as a person drives it: the enabling in its three modes, adding pairs and timetable
// rows, lengths from start times, carrying a changed code over, copying a version, the two views, saving with rows
// marked deleted, under find's filter, another workstation at work under it, the patients list and `isgraph` on
// closing.
#include "clinic/globals.h"
#include "forms/calendar.h"
#include "forms/execprocbtns.h"
#include "forms/execprocdata.h"
#include "forms/frmexecproc.h"
#include "formsfixture.h"
#include "framework/addoptionform.h"
#include "framework/cursortablemodel.h"
#include "framework/errlog.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"
#include "framework/searchclass.h"
#include "framework/searchform.h"
#include "reports/calcfixture.h"
#include "reports/spreadsheet.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

namespace formstest {
namespace {

using forms::frmexecproc;
using framework::Answer;
using framework::Buttons;

// Handed to the form as its date, and the middle of the period of 1 to 7 March that the fixtures
// set.
const QDate Today(2012, 3, 5); // a Monday

// Codes of the registers as the fixture stores them.
struct Registers
{
    qint64 petrov, ivanov, sidorov; // executors
    qint64 massage, bath; // procedures
};

// The cases of a table of cases are named by their `name`, in messages and in the tests' names.
template<typename Case>
requires requires(const Case &c)
{
    c.name;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case structs. The constraint keeps it from being chosen for types without a `name`.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once per suite,
// so the `name` of a new case must keep to that.
const auto byName = [](const auto &info) { return std::string(info.param.name); };

class ExecProcTest : public FormsTest
{
protected:
    // The base saves the global values first and restores them in TearDown, so they may be changed
    // freely after it. The period from 1 to 7 March is what the patients list and its export
    // cover.
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().reset(Today);
        clinic::globals().statdate0 = QDate(2012, 3, 1);
        clinic::globals().statdate1 = QDate(2012, 3, 7);
    }

    // Executors and procedures stored out of alphabetical order.
    Registers registers()
    {
        // Stored as Сидоров, Петров, Иванов, the reverse of the alphabet, so a list shown in
        // storage order cannot pass for a sorted one.
        const QList<qint64> e = addRows(clinic::table::executors,
            {{QStringLiteral("Сидоров С.С.")}, {QStringLiteral("Петров П.П.")}, {QStringLiteral("Иванов И.И.")}});
        const QList<qint64> p = addRows(clinic::table::procedures,
            {{QStringLiteral("Массаж"), QStringLiteral("каждый день"), 1, 0},
                {QStringLiteral("Ванна"), QStringLiteral("неважно"), 2, -1}});
        // Turns storage order into the order of the struct: Петров was stored second, Иванов third
        // and Сидоров first.
        return {e.at(1), e.at(2), e.at(0), p.at(0), p.at(1)};
    }

    // Commits at once. The order of the calls matters: the form opens on the first pair stored and
    // its buttons step through the pairs in that order.
    void pair(qint64 execcode, qint64 proccode)
    {
        addRows(clinic::table::executors_procedures, {{execcode, proccode}});
    }

    // Adds rows of one pair, given as start, minutes and first day in force. Rows that share a
    // first day form one version of the timetable, which is the unit the latest view and the
    // copying work with.
    void timetable(qint64 execcode, qint64 proccode, const QList<std::tuple<QString, int, QDate>> &rows)
    {
        QList<QVariantList> values;
        for (const auto &[begin, length, from] : rows)
            values.append({execcode, proccode, begin, length, from});
        addRows(clinic::table::graphics, values);
    }

    // Петров's Массаж, the only pair, with its timetable rows, open in the form.
    std::unique_ptr<frmexecproc> openWithRows(const QList<std::tuple<QString, int, QDate>> &rows)
    {
        // Fills the member `r`, which tests that open the form this way use afterwards. The codes
        // must exist before the pair and its timetable can refer to them.
        r = registers();
        pair(r.petrov, r.massage);
        timetable(r.petrov, r.massage, rows);
        return open();
    }

    std::unique_ptr<frmexecproc> open()
    {
        auto form = std::make_unique<frmexecproc>(nullptr, Today);
        // The unique_ptr owns the form. If closing deleted it as well, it would be destroyed
        // twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        // Key events and focus go to the active window, so without this step the typing helpers
        // would miss the form.
        activate(form.get());
        return form;
    }

    // What the grid shows, a row a text: "09:00 30 01.03.2012".
    static QStringList shown(const frmexecproc &form)
    {
        // Reads the model as displayed, pending changes included, which is why the tests compare
        // it with stored() to tell shown rows from saved ones.
        QStringList out;
        const QAbstractItemModel *m = form.grdGraphics->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            // The data columns begin at 1, where the header "Начало" stands.
            for (int c = 1; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            // A row without a start begins with the separating blank, so a fresh one reads " 0
            // 05.03.2012".
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }

    // The stored timetable rows of a pair, in the order of storage, as the grid writes them.
    QStringList stored(qint64 execcode, qint64 proccode) const
    {
        // Ordered by rowid, so rows appended later, such as copies, are expected after the older
        // ones whatever their start or date.
        support::SqlRows q = support::tryRun(*db,
            QStringLiteral("SELECT begintime, length, fromdate FROM graphics WHERE execcode = ? AND proccode = ? "
                           "ORDER BY rowid"),
            {execcode, proccode});
        EXPECT_TRUE(q.ok());
        QStringList out;
        // The date is stored as ISO text and rewritten as dd.MM.yyyy, so that a line here equals
        // the one shown() builds for the same row.
        while (q.next())
            out << QStringLiteral("%1 %2 %3")
                       .arg(q.value(0).toString(), q.value(1).toString(),
                           QDate::fromString(q.value(2).toString(), Qt::ISODate)
                               .toString(QStringLiteral("dd.MM.yyyy")));
        return out;
    }

    // Gives the first value of the first row, or -1 when there is none, so a failed query cannot
    // be taken for a count of zero.
    int count(const QString &sql) const
    {
        support::SqlRows q = support::tryRun(*db, sql);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Goes to a cell with the arrow keys and types into it, as a person does (the first key opens the cell), then
    // presses Enter.
    static void typeInto(frmexecproc &form, int row, int gridColumn, const QString &keys)
    {
        // The form must already be in edit mode, otherwise the first key opens no cell editor and
        // the assertion further down fails.
        framework::RecordGrid *grid = form.grdGraphics;
        // Callers count the columns as the form does, from 0 for "Начало"; the model's own
        // numbering differs and is worked out here.
        const int column = framework::CursorTableModel::viewColumn(gridColumn);
        grid->setFocus();
        // The position is read again after every key, because the form may react to a move. At
        // most 50 keys are sent, so a row that cannot be reached ends in a failed assertion and
        // not in an endless loop.
        for (int guard = 0; guard < 50 && grid->currentIndex().row() != row; ++guard) {
            QTest::keyClick(grid, grid->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
            settle();
        }
        for (int guard = 0; guard < 50 && grid->currentIndex().column() != column; ++guard) {
            QTest::keyClick(grid, grid->currentIndex().column() < column ? Qt::Key_Right : Qt::Key_Left);
            settle();
        }
        // Both loops can end without arriving, and the text would then land in another cell.
        ASSERT_EQ(grid->currentIndex(), grid->model()->index(row, column));
        // This key goes to the grid, which opens the editor with it. The rest has to go to the
        // line edit that now has the focus, so the text is split after its first character.
        QTest::keyClicks(grid, keys.left(1));
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr) << "no cell editor open";
        QTest::keyClicks(box, keys.mid(1));
        QTest::keyClick(box, Qt::Key_Return);
        settle(); // the cell is written once the key has been handled, the grid's work after it done
    }

    // Lets queued work and deferred deletions run, as the event loop does between two keys of a person.
    static void settle()
    {
        // processEvents() leaves deferred deletions of this loop level alone, so they are sent
        // explicitly. Several rounds are made because handling one event can queue another.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // The bar's buttons change their meaning with the mode: cmdAdd starts an addition while
    // viewing and saves while editing, cmdEdit starts an edit while viewing and reverts while
    // editing. The tests below rely on this throughout.
    framework::picbtns &bar(frmexecproc &form) { return *form.Picbtns1; }

    // Set by openWithRows() alone. Tests that call registers() themselves keep the codes in a
    // local `r` that hides this one.
    Registers r;
};

// ---- controls -------------------------------------------------------------------------------------------

TEST_F(ExecProcTest, ShowsThePairWithNamedListsInAlphabeticalOrderAndTheGridOfItsRows)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    timetable(r.petrov, r.massage, {{"09:00", 30, QDate(2012, 3, 1)}, {"09:30", 30, QDate(2012, 3, 1)}});
    // A date far from today, so that the later check of the working date shows that opening the
    // form has set it.
    clinic::globals().fromdate = QDate(2000, 1, 1);
    auto form = open();

    EXPECT_EQ(form->objectName(), QStringLiteral("frmexecproc"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Исполнители и процедуры"));
    EXPECT_TRUE(form->Picbtns1->usercontrolmode);
    QStringList executors;
    for (int i = 0; i < form->cboExecutor->count(); ++i)
        executors << form->cboExecutor->itemText(i);
    // Sorted by name, although the fixture stored them the other way round.
    EXPECT_EQ(executors, (QStringList {"Иванов И.И.", "Петров П.П.", "Сидоров С.С."}));
    EXPECT_EQ(form->cboProcedure->itemText(0), QStringLiteral("Ванна"));
    EXPECT_EQ(form->cboExecutor->currentText(), QStringLiteral("Петров П.П."));
    // The entry carries the executor's code, which is what ends up in the pair; the name is just
    // its label.
    EXPECT_EQ(form->cboExecutor->currentData().toLongLong(), r.petrov);
    EXPECT_EQ(form->cboProcedure->currentText(), QStringLiteral("Массаж"));
    EXPECT_FALSE(form->cboExecutor->isEditable());

    QStringList headers;
    for (int c = 1; c < form->grdGraphics->model()->columnCount(); ++c)
        headers << form->grdGraphics->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList {"Начало", "Время (мин)", "С даты"}));
    EXPECT_EQ(shown(*form), (QStringList {"09:00 30 01.03.2012", "09:30 30 01.03.2012"}));
    EXPECT_EQ(form->graphics().visibleOrdinal(), 1) << "the last row of the pair is current";

    // Opening sets the working date to today.
    EXPECT_EQ(clinic::globals().fromdate, Today);
    EXPECT_EQ(form->txtNewDate->text(), QStringLiteral("05.03.2012"));
    // Holds the first day of the pair's latest version as text, here the one version there is.
    EXPECT_EQ(form->tagfromdate, QStringLiteral("01.03.2012"));
    EXPECT_EQ(form->cmdTime->text(), QStringLiteral("Свежее время"));
    EXPECT_EQ(form->cmdCopy->text(), QStringLiteral("Копировать расписание с выбранной датой"));
    EXPECT_EQ(form->cmdPatients->text(), QStringLiteral("Пациенты"));
    EXPECT_EQ(form->cmdCalendar->text(), QStringLiteral("Календарь..."));
    QStringList labels;
    for (const QLabel *l : form->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Исполнитель")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Процедура")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Новая дата:")));
    EXPECT_TRUE(prompts.messages().empty());
}

// What is typed into the date box and what must follow. `fromdate` is the working date after the
// box is left and before a day is picked in the calendar.
struct NewDateCase
{
    const char *name;
    QString typed; // into "Новая дата:", key by key
    QDate fromdate; // the working date afterwards
    QStringList messages;
    bool calendarOpens;
};

class NewDateTest : public ExecProcTest, public ::testing::WithParamInterface<NewDateCase>
{
};

TEST_P(NewDateTest, TheBoxWritesTheWorkingDateAndTheCalendarOpensOnItUnlessEmpty)
{
    const NewDateCase &c = GetParam();
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
    form->txtNewDate->setFocus();
    // The whole text is selected and deleted first, so the typing starts in an empty box and not
    // in the date shown on opening.
    form->txtNewDate->selectAll();
    QTest::keyClick(form->txtNewDate, Qt::Key_Delete);
    typeText(form->txtNewDate, c.typed);
    // The step is queued before the click that opens the dialog. It is queued just for cases that
    // open one, since a step left over fails the test in TearDown.
    if (c.calendarOpens) {
        expectDialog([&](QDialog &dialog) {
            auto *picker = qobject_cast<forms::calendar *>(&dialog);
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return int(QDialog::Rejected);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Календарь"));
            EXPECT_EQ(picker->selectedDay(), c.fromdate) << "opened on the working date";
            // The name is the one Qt gives to the table of days inside QCalendarWidget; the arrow
            // key has to go to that table to move the selection.
            auto *days = picker->monthCalendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
            EXPECT_NE(days, nullptr);
            if (days)
                QTest::keyClick(days, Qt::Key_Right); // the next day
            // Leaving with Escape keeps the day the arrow key chose, as the expectation below
            // shows.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return dialog.result();
        });
    }
    click(form->cmdCalendar); // leaving the box writes it first
    EXPECT_EQ(prompts.texts(), c.messages);
    // For "12032012" the box writes 12 March and the arrow key makes it 13 March. For the emptied
    // box no calendar opens and the date stays invalid.
    const QDate picked = c.calendarOpens ? c.fromdate.addDays(1) : c.fromdate;
    EXPECT_EQ(clinic::globals().fromdate, picked);
    // Without a date the box shows the two separators of its mask and nothing else.
    EXPECT_EQ(form->txtNewDate->text(), picked.isValid() ? picked.toString("dd.MM.yyyy") : QStringLiteral(".."));
}

// 31 February is refused with a message and the working date stays at 5 March, but the calendar
// opens all the same, on that date. This case therefore ends on 6 March.
INSTANTIATE_TEST_SUITE_P(Dates, NewDateTest,
    ::testing::Values(NewDateCase {"ADay", QStringLiteral("12032012"), QDate(2012, 3, 12), {}, true},
        NewDateCase {"ADayAsShown", QStringLiteral("12.03.2012"), QDate(2012, 3, 12), {}, true},
        NewDateCase {"ADayInShortGroups", QStringLiteral("9.3.2012"), QDate(2012, 3, 9), {}, true},
        NewDateCase {"Emptied", QString(), QDate(), {}, false},
        NewDateCase {"NoDay", QStringLiteral("31022012"), Today, {"Неверная дата. Введите ее как ДД.ММ.ГГГГ."}, true}),
    byName);

TEST_F(ExecProcTest, ALetterOverTheNewDateIsRefusedAndTheWorkingDateKept)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
    form->txtNewDate->setFocus();
    form->txtNewDate->selectAll();
    // The selected text would normally be replaced by the first key; here the letter is refused
    // and the date shown must come through whole.
    typeText(form->txtNewDate, QStringLiteral("ж"));
    EXPECT_EQ(prompts.texts(), QStringList {"Неверная дата. Введите ее как ДД.ММ.ГГГГ."});
    EXPECT_EQ(form->txtNewDate->text(), QStringLiteral("05.03.2012"));
    form->grdGraphics->setFocus(); // the box is left
    EXPECT_EQ(clinic::globals().fromdate, Today);
    // Leaving the box after the refusal must not report the same mistake a second time.
    EXPECT_EQ(prompts.texts().size(), 1);
}

TEST_F(ExecProcTest, ClosingWithTheNewDateStillBeingTypedInWritesNothing)
{
    // The box loses its focus while the form is being destroyed: nothing may answer that.
    for (const QString &typed : {QStringLiteral("3102"), QStringLiteral("12032012")}) {
        // One text is unfinished and would bring a message if it were checked, the other is a
        // complete day and would change the working date if it were written.
        SCOPED_TRACE(typed.toStdString());
        prompts.clear();
        // Each pass stores the registers and the pair anew. That does no harm, as the checks look
        // at the working date and the messages alone.
        auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
        form->txtNewDate->setFocus();
        form->txtNewDate->selectAll();
        QTest::keyClick(form->txtNewDate, Qt::Key_Delete);
        typeText(form->txtNewDate, typed);
        // Without the focus in the box its destruction would not send the event that this test is
        // about.
        ASSERT_TRUE(form->txtNewDate->hasFocus());
        form.reset();
        EXPECT_EQ(clinic::globals().fromdate, Today);
        EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    }
}

// ---- enabling -------------------------------------------------------------------------------------------

enum class Mode
{
    Viewing,
    AfterEdit,
    AfterAdd
};

// The expected state of the controls in one mode. `gridEditing` stands for the delete marks as
// well, which appear and vanish together with the editing.
struct EnablingCase
{
    const char *name;
    Mode mode;
    bool lists, gridEditing, dateReadOnly, calendar;
};

class EnablingTest : public ExecProcTest, public ::testing::WithParamInterface<EnablingCase>
{
};

TEST_P(EnablingTest, FollowsTheFormsTableInEachMode)
{
    const EnablingCase &c = GetParam();
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
    if (c.mode == Mode::AfterEdit)
        click(bar(*form).cmdEdit);
    // Option 2 of the add dialog adds a timetable row; option 1, used further down, adds a pair.
    if (c.mode == Mode::AfterAdd) {
        expectAddOption(2);
        click(bar(*form).cmdAdd);
    }
    // Makes sure the form really is in the mode of the case, since the checks below would
    // otherwise compare the wrong row of the table.
    ASSERT_EQ(bar(*form).EditMode, c.mode != Mode::Viewing);
    ASSERT_EQ(bar(*form).AddMode, c.mode == Mode::AfterAdd);

    EXPECT_EQ(form->cboExecutor->isEnabled(), c.lists);
    EXPECT_EQ(form->cboProcedure->isEnabled(), c.lists);
    EXPECT_EQ(form->grdGraphics->isEditing(), c.gridEditing);
    EXPECT_EQ(form->grdGraphics->isDeleteMarkShown(), c.gridEditing);
    EXPECT_EQ(form->txtNewDate->isReadOnly(), c.dateReadOnly);
    EXPECT_EQ(form->cmdCalendar->isEnabled(), c.calendar);
    // These three stay enabled in all modes; whether they act is decided in their handlers, which
    // the clicks below try out.
    for (QPushButton *b : {form->cmdCopy, form->cmdPatients, form->cmdTime})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();

    if (c.mode != Mode::Viewing) {
        // Enabled, and doing nothing: no question, no list, no other view.
        click(form->cmdCopy);
        click(form->cmdPatients);
        click(form->cmdTime);
        EXPECT_EQ(form->cmdTime->text(), QStringLiteral("Свежее время"));
        EXPECT_TRUE(prompts.messages().empty());
        // The one dialog in the add case is the add dialog itself, so none of the three buttons
        // opened another.
        EXPECT_EQ(dialogsShown, c.mode == Mode::AfterAdd ? 1 : 0);
    }
}

// The two lists can be changed only while adding. The calendar is the opposite of the grid:
// available while viewing and closed as soon as an edit begins.
INSTANTIATE_TEST_SUITE_P(Modes, EnablingTest,
    ::testing::Values(EnablingCase {"Viewing", Mode::Viewing, false, false, false, true},
        EnablingCase {"AfterEdit", Mode::AfterEdit, false, true, true, false},
        EnablingCase {"AfterAdd", Mode::AfterAdd, true, true, true, false}),
    byName);

// ---- adding ---------------------------------------------------------------------------------------------

TEST_F(ExecProcTest, AddedPairIsBlankWithTheFocusOnTheExecutorListAndIsSavedWithTheChosenCodes)
{
    // The existing pair with its row is there to be left alone: after the new pair is saved, its
    // timetable is compared again.
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});

    expectAddOption(1);
    click(bar(*form).cmdAdd);
    ASSERT_TRUE(bar(*form).AddMode);
    EXPECT_TRUE(form->cboExecutor->hasFocus());
    EXPECT_TRUE(form->Tag.isEmpty());
    // The new pair exists just in the form's buffer at this point; saving below is what stores it.
    EXPECT_EQ(form->pairs().rowState(), store::RowState::Appended);
    EXPECT_EQ(form->cboExecutor->currentIndex(), -1) << "a blank pair names nobody";
    EXPECT_EQ(form->cboProcedure->currentIndex(), -1);
    EXPECT_TRUE(shown(*form).isEmpty());

    // Chosen from the keyboard: the first name is Иванов, the first procedure Ванна.
    QTest::keyClick(form->cboExecutor, Qt::Key_Home);
    form->cboProcedure->setFocus();
    QTest::keyClick(form->cboProcedure, Qt::Key_Home);
    // Choosing a name writes its code into the pair at once, before anything is saved.
    EXPECT_EQ(form->pairs().value("execcode").toLongLong(), r.ivanov);
    EXPECT_EQ(form->pairs().value("proccode").toLongLong(), r.bath);
    // The bar is in add mode, so this second click on the same button saves.
    click(bar(*form).cmdAdd);
    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM executors_procedures WHERE execcode = %1 AND proccode = %2")
                        .arg(r.ivanov)
                        .arg(r.bath)),
        1);
    EXPECT_EQ(stored(r.petrov, r.massage), QStringList {"09:00 30 01.03.2012"}) << "the other pair keeps its rows";
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ExecProcTest, AddedTimetableRowCarriesThePairAndTheWorkingDateWithTheFocusOnItsStart)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
    // Set after opening, because opening puts the working date back to today. The new row must
    // take this date and not the day the form was opened.
    clinic::globals().fromdate = QDate(2012, 3, 12);

    expectAddOption(2);
    click(bar(*form).cmdAdd);
    ASSERT_TRUE(bar(*form).AddMode);
    EXPECT_TRUE(form->Tag.isEmpty());
    store::Cursor &rows = form->graphics();
    EXPECT_EQ(rows.rowState(), store::RowState::Appended);
    EXPECT_EQ(rows.value("execcode").toLongLong(), r.petrov);
    EXPECT_EQ(rows.value("proccode").toLongLong(), r.massage);
    EXPECT_EQ(rows.value("fromdate").toDate(), QDate(2012, 3, 12));
    EXPECT_TRUE(form->grdGraphics->hasFocus());
    // The stored row is row 0, so the added one is row 1, with the cell of its start current and
    // ready for typing.
    EXPECT_EQ(form->grdGraphics->currentIndex().row(), 1);
    EXPECT_EQ(form->grdGraphics->currentIndex().column(), framework::CursorTableModel::viewColumn(0));
    settle(); // the add dialog's going reaches the window
    activate(form.get());

    // The start typed as four digits, the length as two.
    typeInto(*form, 1, 0, QStringLiteral("1000"));
    typeInto(*form, 1, 1, QStringLiteral("45"));
    click(bar(*form).cmdAdd);
    // The first row keeps its 30 minutes although the new start comes an hour later, because the
    // two rows belong to different versions, 01.03 and 12.03.
    EXPECT_EQ(stored(r.petrov, r.massage), (QStringList {"09:00 30 01.03.2012", "10:00 45 12.03.2012"}));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ExecProcTest, TimetableRowNeedsAPairToBelongTo)
{
    // Executors and procedures exist but no pair, so a timetable row would have no codes to carry.
    registers();
    auto form = open();
    expectAddOption(2);
    click(bar(*form).cmdAdd);
    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_EQ(form->graphics().recordCount(), 0);
    // The refusal must leave no half-made row behind, or a later save would store it.
    EXPECT_FALSE(form->graphics().hasPendingChanges());
}

// A pair that must not be saved as it stands: either the procedure is still open or the same two
// codes are stored already.
struct RefusedPairCase
{
    const char *name;
    bool chooseExecutor;
    bool duplicate;
    QString message;
};

class RefusedPairTest : public ExecProcTest, public ::testing::WithParamInterface<RefusedPairCase>
{
};

TEST_P(RefusedPairTest, PairThatCannotBeSavedStaysInTheEditWithAMessage)
{
    const RefusedPairCase &c = GetParam();
    const Registers r = registers();
    // The pair that the second case repeats. Its two names are the first in their lists, so Home
    // in each list picks exactly this pair.
    pair(r.ivanov, r.bath);
    auto form = open();
    expectAddOption(1);
    click(bar(*form).cmdAdd);
    if (c.chooseExecutor)
        QTest::keyClick(form->cboExecutor, Qt::Key_Home); // Иванов
    if (c.duplicate) {
        form->cboProcedure->setFocus();
        QTest::keyClick(form->cboProcedure, Qt::Key_Home); // Ванна: the pair there is
    }
    // The save is refused and the form stays in add mode with the choices made so far, which the
    // second half of the test builds on.
    click(bar(*form).cmdAdd);
    ASSERT_EQ(prompts.texts(), QStringList {c.message});
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_TRUE(bar(*form).EditMode) << "the pair can still be put right";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM executors_procedures")), 1);

    // Put right, it is saved.
    form->cboProcedure->setFocus();
    // End picks the last procedure, Массаж. With Иванов that makes a pair not stored yet, so the
    // same save now succeeds and the count goes from 1 to 2.
    QTest::keyClick(form->cboProcedure, Qt::Key_End); // Массаж
    if (!c.chooseExecutor)
        QTest::keyClick(form->cboExecutor, Qt::Key_Home);
    click(bar(*form).cmdAdd);
    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM executors_procedures")), 2);
}

INSTANTIATE_TEST_SUITE_P(Pairs, RefusedPairTest,
    ::testing::Values(RefusedPairCase {"NoProcedure", true, false, QStringLiteral("Выберите исполнителя и процедуру.")},
        RefusedPairCase {"SecondRowOfAPair", true, true, QStringLiteral("Этот исполнитель уже дает эту процедуру.")}),
    byName);

// ---- lengths ----------------------------------------------------------------------------------------------

struct LengthCase
{
    const char *name;
    QDate previousFrom; // the version of the row before
    QString start; // typed into the second row
    int previousLength; // the first row's length afterwards
};

class LengthTest : public ExecProcTest, public ::testing::WithParamInterface<LengthCase>
{
};

TEST_P(LengthTest, LeavingAStartSetsThePreviousRowsLengthWithinOneVersion)
{
    const LengthCase &c = GetParam();
    // The second row starts at 09:20 in the version of 01.03; the case decides whether the first
    // row belongs to the same version.
    auto form = openWithRows({{"09:00", 20, c.previousFrom}, {"09:20", 15, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    typeInto(*form, 1, 0, c.start);
    store::Cursor &rows = form->graphics();
    // Checked before saving: the length is set in the buffer as soon as the start is left.
    EXPECT_EQ(rows.valueAt(0, rows.fieldIndex("length")).toInt(), c.previousLength);
    EXPECT_EQ(rows.valueAt(1, rows.fieldIndex("length")).toInt(), 15) << "the row's own length is not touched";
    EXPECT_EQ(rows.visibleOrdinal(), 1) << "the row stays current";
    click(bar(*form).cmdAdd);
    EXPECT_EQ(stored(r.petrov, r.massage).first(),
        QStringLiteral("09:00 %1 %2").arg(c.previousLength).arg(c.previousFrom.toString("dd.MM.yyyy")));
    EXPECT_TRUE(prompts.messages().empty());
}

// Within one version the new start 10:30 is 90 minutes after 09:00, so the first row's 20 becomes
// 90. With another version before it nothing is derived. A start of 08:30 would give minus 30, so
// the 20 stays.
INSTANTIATE_TEST_SUITE_P(Starts, LengthTest,
    ::testing::Values(LengthCase {"OneVersion", QDate(2012, 3, 1), QStringLiteral("1030"), 90},
        LengthCase {"AnotherVersion", QDate(2012, 2, 1), QStringLiteral("1030"), 20},
        LengthCase {"StartBeforeThePrevious", QDate(2012, 3, 1), QStringLiteral("0830"), 20}),
    byName);

TEST_F(ExecProcTest, StartsPassedOverWithTheKeysChangeNoLength)
{
    // The lengths do not match the gaps between the starts: 20 against 30 minutes and 15 against
    // 60. If merely passing a cell worked out a length, the change would be visible.
    auto form = openWithRows(
        {{"09:00", 20, QDate(2012, 3, 1)}, {"09:30", 15, QDate(2012, 3, 1)}, {"10:30", 5, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    framework::RecordGrid *grid = form->grdGraphics;
    grid->setFocus();
    // The form opens on the last row, so two steps up reach the first start; the steps down and to
    // the right then leave start cells without an edit.
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right}) {
        QTest::keyClick(grid, key);
        settle();
    }
    EXPECT_EQ(shown(*form), (QStringList {"09:00 20 01.03.2012", "09:30 15 01.03.2012", "10:30 5 01.03.2012"}));
    EXPECT_FALSE(form->graphics().hasPendingChanges());
}

TEST_F(ExecProcTest, RowEditedHereAndDeletedByAnotherWorkstationAsksBeforeOverwritingAndNoKeepsTheirs)
{
    auto form = openWithRows({{"09:00", 20, QDate(2012, 3, 1)}, {"09:30", 15, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    // Changing the length makes the row of 09:00 dirty here; the other workstation then deletes
    // that same row, so the save finds a conflict.
    typeInto(*form, 0, 1, QStringLiteral("30"));
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM graphics WHERE begintime = '09:00'")));
    // No gives up the change made here. The row therefore stays deleted, in the file as well as in
    // the grid.
    prompts.script({Answer::No});
    click(bar(*form).cmdAdd);
    EXPECT_EQ(
        prompts.texts(), QStringList {"Данные были изменены другим пользователем. Перезаписать эти изменения вашими?"});
    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_EQ(stored(r.petrov, r.massage), QStringList {"09:30 15 01.03.2012"});
    EXPECT_EQ(shown(*form), QStringList {"09:30 15 01.03.2012"});
}

TEST_F(ExecProcTest, StartThatIsNoTimeOfDayIsRefusedAndTheCellKeepsItsValue)
{
    auto form = openWithRows({{"09:00", 20, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    // The four digits fit the mask as 25:99, so the check for a real time of day has to catch them
    // when the cell is left.
    typeInto(*form, 0, 0, QStringLiteral("2599"));
    EXPECT_EQ(prompts.texts(), QStringList {"Неверное время. Введите его как ЧЧ:ММ."});
    EXPECT_EQ(form->graphics().value("begintime").toString(), QStringLiteral("09:00"));
}

// Keys typed into one cell of a single row of 09:00, 20 minutes, from 01.03.2012, and the row that
// must be stored afterwards.
struct CellCase
{
    const char *name;
    int gridColumn; // 0 "Начало", 1 "Время (мин)", 2 "С даты"
    QString
        keys; // typed key by key; the cell's mask refuses what does not fit, a letter in a time or day with a message
    QString saved; // the stored row afterwards
    QStringList messages;
};

class CellTest : public ExecProcTest, public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(CellTest, MaskTakesOnlyWhatFitsAndTheRowIsSavedSo)
{
    const CellCase &c = GetParam();
    auto form = openWithRows({{"09:00", 20, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    typeInto(*form, 0, c.gridColumn, c.keys);
    // Looked at before saving, so the messages are those of the typing itself.
    EXPECT_EQ(prompts.texts(), c.messages);
    click(bar(*form).cmdAdd);
    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_EQ(stored(r.petrov, r.massage), QStringList {c.saved});
}

// In "1a0:30" the letter is refused with a message and the remaining keys still make 10:30. A
// length drops what does not fit without a word: "1234" leaves 123 and "4x5" leaves 45. A
// separator closes a short group, so "9:05" becomes 09:05 and "2.3.2012" becomes 02.03.2012.
INSTANTIATE_TEST_SUITE_P(Cells, CellTest,
    ::testing::Values(CellCase {"StartDigitsOnly", 0, QStringLiteral("1a0:30"), "10:30 20 01.03.2012",
                          {"Неверное время. Введите его как ЧЧ:ММ."}},
        CellCase {"StartLetterOverTheWholeTime", 0, QStringLiteral("x"), "09:00 20 01.03.2012",
            {"Неверное время. Введите его как ЧЧ:ММ."}},
        CellCase {"DayLetterOverTheWholeDay", 2, QStringLiteral("d"), "09:00 20 01.03.2012",
            {"Неверная дата. Введите ее как ДД.ММ.ГГГГ."}},
        CellCase {"LengthOfUpToThreeDigits", 1, QStringLiteral("1234"), "09:00 123 01.03.2012", {}},
        CellCase {"LengthDigitsOnly", 1, QStringLiteral("4x5"), "09:00 45 01.03.2012", {}},
        CellCase {"FromADay", 2, QStringLiteral("12032012"), "09:00 20 12.03.2012", {}},
        // Typed as the cell shows it, and with a single digit before a separator.
        CellCase {"StartAsShown", 0, QStringLiteral("10:30"), "10:30 20 01.03.2012", {}},
        CellCase {"StartShortHour", 0, QStringLiteral("9:05"), "09:05 20 01.03.2012", {}},
        CellCase {"FromADayAsShown", 2, QStringLiteral("12.03.2012"), "09:00 20 12.03.2012", {}},
        CellCase {"FromADayShortGroups", 2, QStringLiteral("2.3.2012"), "09:00 20 02.03.2012", {}},
        CellCase {"FromNoDay", 2, QStringLiteral("31022012"), "09:00 20 01.03.2012",
            {"Неверная дата. Введите ее как ДД.ММ.ГГГГ."}}),
    byName);

// ---- carrying a code over ---------------------------------------------------------------------------------

TEST_F(ExecProcTest, ExecutorChangedInAddModeMovesOnlyThatPairsRowsPendingUntilSaved)
{
    // The neighbours share one code with the pair under change: Сидоров has the same procedure and
    // Петров a second one. Rows picked by one code instead of both would show up in their
    // timetables.
    const Registers r = registers();
    pair(r.petrov, r.massage);
    pair(r.sidorov, r.massage);
    pair(r.petrov, r.bath);
    // Two versions, of which the latest view shows one, so the hidden row of 01.02 has to be
    // carried over as well.
    timetable(r.petrov, r.massage, {{"09:00", 30, QDate(2012, 2, 1)}, {"09:00", 40, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.massage, {{"11:00", 30, QDate(2012, 3, 1)}});
    timetable(r.petrov, r.bath, {{"12:00", 30, QDate(2012, 3, 1)}});
    auto form = open(); // on the first pair: Петров, Массаж
    click(form->cmdTime); // only the latest version shows; the carry-over reaches every version all the same

    expectAddOption(2);
    click(bar(*form).cmdAdd);
    ASSERT_TRUE(form->cboExecutor->isEnabled());
    // Иванов is first in the list.
    QTest::keyClick(form->cboExecutor, Qt::Key_Home);
    EXPECT_EQ(form->pairs().value("execcode").toLongLong(), r.ivanov);
    EXPECT_EQ(stored(r.petrov, r.massage).size(), 2) << "pending until saved";
    // The grid keeps the version it showed beside the new row, which has no start, no minutes and
    // today's date.
    EXPECT_EQ(shown(*form), (QStringList {"09:00 40 01.03.2012", " 0 05.03.2012"}));

    click(bar(*form).cmdAdd); // saves; the new row has no start, but belongs to the pair all the same
    EXPECT_TRUE(stored(r.petrov, r.massage).isEmpty());
    // The rows were moved and not copied: the old codes have none left and both versions stand
    // under the new one.
    EXPECT_EQ(
        stored(r.ivanov, r.massage), (QStringList {"09:00 30 01.02.2012", "09:00 40 01.03.2012", " 0 05.03.2012"}));
    EXPECT_EQ(stored(r.sidorov, r.massage), QStringList {"11:00 30 01.03.2012"});
    EXPECT_EQ(stored(r.petrov, r.bath), QStringList {"12:00 30 01.03.2012"});
    // The pair's own record took the new code too, so there is one for Иванов and no second one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM executors_procedures WHERE execcode = %1").arg(r.ivanov)), 1);
}

TEST_F(ExecProcTest, ProcedureChangedInAddModeMovesOnlyThatPairsRows)
{
    // The target procedure already has a pair and a timetable under Сидоров, which the moved rows
    // must not mix with.
    const Registers r = registers();
    pair(r.petrov, r.massage);
    pair(r.sidorov, r.massage);
    pair(r.sidorov, r.bath);
    timetable(r.petrov, r.massage, {{"09:00", 30, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.massage, {{"11:00", 30, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.bath, {{"12:00", 30, QDate(2012, 3, 1)}});
    auto form = open(); // on Петров's Массаж

    expectAddOption(2);
    click(bar(*form).cmdAdd);
    form->cboProcedure->setFocus();
    QTest::keyClick(form->cboProcedure, Qt::Key_Home); // Ванна
    EXPECT_EQ(form->pairs().value("proccode").toLongLong(), r.bath);
    EXPECT_EQ(shown(*form), (QStringList {"09:00 30 01.03.2012", " 0 05.03.2012"}));
    // Row 1 is the added one, current since the add dialog closed; its start is typed after the
    // change of procedure, when it already belongs to the new pair.
    typeInto(*form, 1, 0, QStringLiteral("0930"));
    click(bar(*form).cmdAdd);

    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_TRUE(stored(r.petrov, r.massage).isEmpty());
    EXPECT_EQ(stored(r.petrov, r.bath), (QStringList {"09:00 30 01.03.2012", "09:30 0 05.03.2012"}))
        << "a start in another version sets no length";
    EXPECT_EQ(stored(r.sidorov, r.massage), QStringList {"11:00 30 01.03.2012"});
    EXPECT_EQ(stored(r.sidorov, r.bath), QStringList {"12:00 30 01.03.2012"});
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ExecProcTest, CodeChangeRevertedLeavesEveryRowAsStored)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
    expectAddOption(2);
    click(bar(*form).cmdAdd);
    form->cboProcedure->setFocus();
    QTest::keyClick(form->cboProcedure, Qt::Key_Home); // Ванна
    click(bar(*form).cmdEdit); // revert
    EXPECT_FALSE(bar(*form).EditMode);
    // The revert has to undo three things together: the code of the pair, the codes of its
    // timetable rows and the added row. The list, the grid and the stored rows are checked for
    // that.
    EXPECT_EQ(form->cboProcedure->currentText(), QStringLiteral("Массаж"));
    EXPECT_EQ(shown(*form), QStringList {"09:00 30 01.03.2012"});
    EXPECT_EQ(stored(r.petrov, r.massage), QStringList {"09:00 30 01.03.2012"});
}

// ---- views and copies ----------------------------------------------------------------------------------

TEST_F(ExecProcTest, ToggleSwitchesBetweenAllVersionsAndTheLatestOnly)
{
    // Two versions: one row from 01.02 and two from 01.03, so the views differ in the number of
    // rows.
    auto form = openWithRows(
        {{"09:00", 30, QDate(2012, 2, 1)}, {"10:00", 30, QDate(2012, 3, 1)}, {"11:00", 30, QDate(2012, 3, 1)}});
    EXPECT_EQ(shown(*form).size(), 3);
    click(form->cmdTime);
    EXPECT_EQ(form->cmdTime->text(), QStringLiteral("Общее время"));
    EXPECT_EQ(shown(*form), (QStringList {"10:00 30 01.03.2012", "11:00 30 01.03.2012"}));
    // The last of the two rows shown is current; switching the view does not keep the former
    // position.
    EXPECT_EQ(form->graphics().visibleOrdinal(), 1);

    // While editing the toggle does nothing and the view stays.
    click(bar(*form).cmdEdit);
    click(form->cmdTime);
    EXPECT_EQ(form->cmdTime->text(), QStringLiteral("Общее время"));
    EXPECT_EQ(shown(*form).size(), 2);
    // The second click on the same button leaves the edit; the toggle works again only after it.
    click(bar(*form).cmdEdit);

    click(form->cmdTime);
    EXPECT_EQ(form->cmdTime->text(), QStringLiteral("Свежее время"));
    EXPECT_EQ(shown(*form).size(), 3);
    // The third row is current again, as it was on opening.
    EXPECT_EQ(form->graphics().visibleOrdinal(), 2);
}

TEST_F(ExecProcTest, PairWithoutRowsShowsAnEmptyGridInBothViewsAndCopiesNothing)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    auto form = open();
    EXPECT_TRUE(shown(*form).isEmpty());
    EXPECT_TRUE(form->tagfromdate.isEmpty());
    // Copying takes the version of the current row. With no row there is nothing to copy, and the
    // question must not come up in either view; no answer is scripted for it.
    click(form->cmdCopy);
    click(form->cmdTime);
    EXPECT_TRUE(shown(*form).isEmpty());
    click(form->cmdCopy);
    EXPECT_TRUE(prompts.messages().empty()) << "no question without a selected row";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM graphics")), 0);
}

TEST_F(ExecProcTest, CopyCancelledAddsNothing)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}});
    // The question comes before anything is added, so after Cancel the buffer holds no rows that
    // would have to be taken back.
    prompts.script({Answer::Cancel});
    click(form->cmdCopy);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text, QStringLiteral("Вы уверены?"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_EQ(prompts.last().buttons, Buttons::OkCancel);
    EXPECT_EQ(stored(r.petrov, r.massage).size(), 1);
    EXPECT_FALSE(form->graphics().hasPendingChanges());
}

TEST_F(ExecProcTest, CopyWithoutAWorkingDateAsksForOneAndStoresNothing)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 2, 1)}});
    form->txtNewDate->setFocus();
    form->txtNewDate->selectAll();
    // Clears the box only; the working date itself is written when the click on the copy button
    // takes the focus away.
    QTest::keyClick(form->txtNewDate, Qt::Key_Delete);
    click(form->cmdCopy); // the box is left, the empty working date written
    // Confirms the condition the test is about: the copy really met an empty working date.
    ASSERT_FALSE(clinic::globals().fromdate.isValid());
    // This message takes the place of the question whether to go on, so a copy without a date
    // cannot be confirmed.
    EXPECT_EQ(prompts.texts(), QStringList {"Введите новую дату."});
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_FALSE(form->graphics().hasPendingChanges());
    EXPECT_EQ(stored(r.petrov, r.massage), QStringList {"09:00 30 01.02.2012"});
}

TEST_F(ExecProcTest, CopyToALaterDateBecomesTheLatestVersionAndLeavesOnlyItsRowsInTheLatestView)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    pair(r.sidorov, r.massage);
    // The older version has two rows and the latest one. Copying the older to a date after both
    // makes it the latest, which the view has to follow.
    timetable(r.petrov, r.massage,
        {{"09:00", 30, QDate(2012, 2, 1)}, {"09:30", 45, QDate(2012, 2, 1)}, {"12:00", 10, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.massage, {{"09:00", 30, QDate(2012, 2, 1)}});
    auto form = open();
    click(form->cmdTime); // the latest version: 01.03.2012
    // Back to all versions, because the row to be copied belongs to the older one, which the
    // latest view hides.
    click(form->cmdTime);
    form->graphics().goToVisible(0); // a row of the version of 01.02.2012
    form->txtNewDate->setFocus();
    form->txtNewDate->selectAll();
    typeText(form->txtNewDate, QStringLiteral("12032012"));
    click(form->cmdTime); // "Общее время": the box is left, the working date written
    ASSERT_EQ(clinic::globals().fromdate, QDate(2012, 3, 12));
    // The click before this one changed the view as well as writing the date, so one more brings
    // all versions back.
    click(form->cmdTime);
    // Each switch makes the last row current, so the row of the older version has to be chosen
    // again before copying.
    form->graphics().goToVisible(0);

    prompts.script({Answer::Ok});
    click(form->cmdCopy);
    // The two rows of 01.02 are added once more with 12.03 as their date; the originals and the
    // version of 01.03 stay.
    EXPECT_EQ(stored(r.petrov, r.massage),
        (QStringList {"09:00 30 01.02.2012", "09:30 45 01.02.2012", "12:00 10 01.03.2012", "09:00 30 12.03.2012",
            "09:30 45 12.03.2012"}));
    EXPECT_EQ(stored(r.sidorov, r.massage).size(), 1);
    EXPECT_EQ(form->tagfromdate, QStringLiteral("12.03.2012"));
    click(form->cmdTime);
    EXPECT_EQ(form->cmdTime->text(), QStringLiteral("Общее время"));
    EXPECT_EQ(shown(*form), (QStringList {"09:00 30 12.03.2012", "09:30 45 12.03.2012"}));
    EXPECT_EQ(prompts.texts(), QStringList {"Вы уверены?"});
}

TEST_F(ExecProcTest, CopyOntoAnExistingVersionAddsItsRowsThere)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 2, 1)},
        {"12:00", 10, QDate(2012, 3, 5)}}); // the working date is today, 05.03.2012: the latest version's date
    // The current row decides which version is copied; here the one of 01.02, onto the date the
    // second row already has.
    form->graphics().goToVisible(0);
    prompts.script({Answer::Ok});
    click(form->cmdCopy);
    // The copy is added to the existing version and replaces nothing: 12:00 stays, and 09:00
    // stands beside it under the same date.
    EXPECT_EQ(stored(r.petrov, r.massage),
        (QStringList {"09:00 30 01.02.2012", "12:00 10 05.03.2012", "09:00 30 05.03.2012"}));
    EXPECT_EQ(form->graphics().visibleOrdinal(), 2) << "the last row of the pair is current";
}

TEST_F(ExecProcTest, CopyWhoseCommitFailsIsRolledBackSilentlyAndShowsTheSavedData)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 2, 1)}});
    // Another workstation holds the database for writing while the copy commits.
    const auto other = otherWorkstation();
    // Held across the whole click, so the form reads and asks as usual and fails at the write,
    // after waiting for the lock.
    ASSERT_TRUE(support::run(*other, QStringLiteral("BEGIN IMMEDIATE")));
    prompts.script({Answer::Ok});
    click(form->cmdCopy);
    ASSERT_TRUE(support::run(*other, QStringLiteral("ROLLBACK")));

    EXPECT_EQ(prompts.texts(), QStringList {"Вы уверены?"}) << "no message of the failure";
    // The copied rows were in the buffer when the commit failed; left there, they would go out
    // with the next save.
    EXPECT_FALSE(form->graphics().hasPendingChanges());
    EXPECT_EQ(shown(*form), QStringList {"09:00 30 01.02.2012"});
    EXPECT_EQ(stored(r.petrov, r.massage), QStringList {"09:00 30 01.02.2012"});
}

// ---- saving ---------------------------------------------------------------------------------------------

TEST_F(ExecProcTest, SaveWithACurrentRowMarkedDeletedCommitsEveryChangeOfTheTableOverwriting)
{
    auto form = openWithRows(
        {{"09:00", 30, QDate(2012, 3, 1)}, {"09:30", 30, QDate(2012, 3, 1)}, {"10:00", 30, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    // The change to row 0 is pending while row 2 becomes the current one, so the save must reach
    // beyond the current row.
    typeInto(*form, 0, 1, QStringLiteral("25"));
    // Another workstation changes that row meanwhile.
    const auto other = otherWorkstation();
    // A conflict on purpose: both workstations have changed the length of the same row, to 25 here
    // and to 99 there.
    ASSERT_TRUE(support::run(*other, QStringLiteral("UPDATE graphics SET length = 99 WHERE begintime = '09:00'")));
    // The last row marked deleted in the grid stays current.
    framework::RecordGrid *grid = form->grdGraphics;
    const QModelIndex mark = grid->model()->index(2, framework::CursorTableModel::DeleteMarkColumn);
    // The click lands on the delete mark of the third row. It marks the row deleted and leaves it
    // current.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(mark).center());
    // The way of saving depends on the current row being deleted, so the test is worthless without
    // it.
    ASSERT_TRUE(form->graphics().isCurrentDeleted());

    click(bar(*form).cmdAdd);
    // The 25 typed here wins over the 99 and the marked row is gone. With a current row that is
    // not deleted, an earlier test shows a conflict bringing a question instead.
    EXPECT_EQ(stored(r.petrov, r.massage), (QStringList {"09:00 25 01.03.2012", "09:30 30 01.03.2012"}));
    EXPECT_FALSE(form->graphics().hasPendingChanges());
    EXPECT_TRUE(prompts.messages().empty()) << "overwritten without a question";
}

TEST_F(ExecProcTest, SaveWithADeletedCurrentRowThatFailsSaysSoAndRevertsTheTable)
{
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 1)}, {"09:30", 30, QDate(2012, 3, 1)}});
    click(bar(*form).cmdEdit);
    typeInto(*form, 0, 1, QStringLiteral("25"));
    framework::RecordGrid *grid = form->grdGraphics;
    const QModelIndex mark = grid->model()->index(1, framework::CursorTableModel::DeleteMarkColumn);
    // Marks the last row deleted, which leads to the same way of saving as in the test before,
    // this time under a lock.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(mark).center());
    ASSERT_TRUE(form->graphics().isCurrentDeleted());
    // Another workstation holds the database for writing while the form saves.
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, QStringLiteral("BEGIN IMMEDIATE")));
    click(bar(*form).cmdAdd);
    ASSERT_TRUE(support::run(*other, QStringLiteral("ROLLBACK")));

    // Said for the timetable first; the framework then says it of every table it cannot save under the lock.
    ASSERT_FALSE(prompts.messages().empty());
    // How many tables report the failure is left open; what matters is that each message has this
    // text and title.
    for (const support::Message &m : prompts.messages()) {
        EXPECT_EQ(m.text, QStringLiteral("Ошибка при обновлении таблицы: Запись уже используется в сети"));
        EXPECT_EQ(m.title, QStringLiteral("Внимание!"));
    }
    EXPECT_FALSE(bar(*form).EditMode);
    // Both the typed 25 and the delete mark are dropped, so the grid and the file agree again
    // although nothing was saved.
    EXPECT_FALSE(form->graphics().hasPendingChanges());
    EXPECT_EQ(shown(*form), (QStringList {"09:00 30 01.03.2012", "09:30 30 01.03.2012"}));
    EXPECT_EQ(stored(r.petrov, r.massage), (QStringList {"09:00 30 01.03.2012", "09:30 30 01.03.2012"}));
}

TEST_F(ExecProcTest, RowsChangedAndDeletedByAnotherWorkstationShowAfterAMoveWithTheLatestView)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    pair(r.sidorov, r.massage);
    // An older version stands behind the latest, so that after the deletion there is one to fall
    // back to.
    timetable(r.petrov, r.massage, {{"09:00", 30, QDate(2012, 2, 1)}, {"10:00", 30, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.massage, {{"11:00", 30, QDate(2012, 3, 1)}});
    auto form = open();
    click(form->cmdTime);
    EXPECT_EQ(shown(*form), QStringList {"10:00 30 01.03.2012"});

    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM graphics WHERE begintime = '10:00'")));
    ASSERT_TRUE(support::run(*other, QStringLiteral("UPDATE graphics SET length = 50 WHERE begintime = '11:00'")));
    // Moving to the next pair reads its rows again, which is how the 50 set elsewhere appears.
    click(bar(*form).cmdNext);
    EXPECT_EQ(shown(*form), QStringList {"11:00 50 01.03.2012"});
    // On the way back the latest version is worked out anew. Its only row, 10:00, was deleted, so
    // the version of 01.02 takes its place.
    click(bar(*form).cmdPrev);
    EXPECT_EQ(form->tagfromdate, QStringLiteral("01.02.2012")) << "the latest saved version now";
    EXPECT_EQ(shown(*form), QStringList {"09:00 30 01.02.2012"});
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ExecProcTest, UnderAFindFilterTheFormKeepsToThePairsFoundAndAddsToTheOneShown)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    pair(r.sidorov, r.massage);
    // Петров's second pair is stored after Сидоров's, so stepping between the two pairs found must
    // skip one in the middle.
    pair(r.petrov, r.bath);
    timetable(r.petrov, r.massage, {{"09:00", 30, QDate(2012, 2, 1)}, {"10:00", 30, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.massage, {{"11:00", 30, QDate(2012, 3, 1)}});
    timetable(r.petrov, r.bath, {{"12:00", 30, QDate(2012, 3, 1)}});
    auto form = open();
    click(bar(*form).cmdNext); // on Сидоров's pair when the search begins
    ASSERT_EQ(form->cboExecutor->currentText(), QStringLiteral("Сидоров С.С."));

    // Петров's pairs only.
    expectSearch(QStringLiteral("execcode"), QStringLiteral("равно"), QString::number(r.petrov));
    // The pair shown before the search does not match it, so the form has to move to the first one
    // that does.
    click(bar(*form).cmdFind);
    EXPECT_EQ(form->cboExecutor->currentText(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(form->cboProcedure->currentText(), QStringLiteral("Массаж"));
    EXPECT_EQ(shown(*form), (QStringList {"09:00 30 01.02.2012", "10:00 30 01.03.2012"}));
    click(bar(*form).cmdNext);
    EXPECT_EQ(form->cboProcedure->currentText(), QStringLiteral("Ванна")) << "Сидоров's pair is passed over";
    EXPECT_EQ(shown(*form), QStringList {"12:00 30 01.03.2012"});
    click(bar(*form).cmdPrev);
    EXPECT_EQ(form->cboProcedure->currentText(), QStringLiteral("Массаж"));

    // The latest view keeps to the pair shown; a row added goes to that pair.
    click(form->cmdTime);
    EXPECT_EQ(shown(*form), QStringList {"10:00 30 01.03.2012"});
    expectAddOption(2);
    click(bar(*form).cmdAdd);
    settle();
    activate(form.get());
    // The latest view shows one stored row, so the added one is row 1. The first row keeps its 30
    // minutes, as the new one has another date.
    typeInto(*form, 1, 0, QStringLiteral("1100"));
    typeInto(*form, 1, 1, QStringLiteral("40"));
    click(bar(*form).cmdAdd);
    EXPECT_FALSE(bar(*form).EditMode);
    EXPECT_EQ(stored(r.petrov, r.massage),
        (QStringList {"09:00 30 01.02.2012", "10:00 30 01.03.2012", "11:00 40 05.03.2012"}));
    EXPECT_EQ(stored(r.sidorov, r.massage), QStringList {"11:00 30 01.03.2012"});
    EXPECT_EQ(form->tagfromdate, QStringLiteral("05.03.2012"));
    EXPECT_EQ(shown(*form), QStringList {"11:00 40 05.03.2012"}) << "the new row is the latest version now";
    // The last pair is that of the filter, Петров's Ванна.
    click(bar(*form).cmdEnd);
    EXPECT_EQ(form->cboProcedure->currentText(), QStringLiteral("Ванна"));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ExecProcTest, AnotherWorkstationChangingAndDeletingPairsRegistersAndVersionsUnderTheForm)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    pair(r.sidorov, r.massage);
    pair(r.ivanov, r.bath);
    // Version 01.03 of Петров's Массаж has two rows; one will be deleted and the other changed
    // elsewhere while the form still shows both as it read them.
    timetable(r.petrov, r.massage,
        {{"09:00", 30, QDate(2012, 2, 1)}, {"10:00", 30, QDate(2012, 3, 1)}, {"10:30", 30, QDate(2012, 3, 1)}});
    timetable(r.ivanov, r.bath, {{"12:00", 30, QDate(2012, 3, 1)}});
    timetable(r.sidorov, r.massage, {{"11:00", 30, QDate(2012, 3, 1)}});
    auto form = open();
    ASSERT_EQ(shown(*form).size(), 3);

    // The other workstation renames Сидоров, registers an executor, takes Иванов's pair away with its timetable,
    // and changes the version of 01.03.2012 of the pair shown here, giving it Сидоров's row besides.
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(
        *other, QStringLiteral("UPDATE executors SET name = 'Абрамов А.А.' WHERE code = %1").arg(r.sidorov)));
    ASSERT_TRUE(support::run(*other, QStringLiteral("INSERT INTO executors (code, name) VALUES (99, 'Жуков Ж.Ж.')")));
    ASSERT_TRUE(
        support::run(*other, QStringLiteral("DELETE FROM executors_procedures WHERE execcode = %1").arg(r.ivanov)));
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM graphics WHERE execcode = %1").arg(r.ivanov)));
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM graphics WHERE begintime = '10:30'")));
    ASSERT_TRUE(support::run(*other, QStringLiteral("UPDATE graphics SET length = 50 WHERE begintime = '10:00'")));
    ASSERT_TRUE(support::run(
        *other, QStringLiteral("UPDATE graphics SET execcode = %1 WHERE begintime = '11:00'").arg(r.petrov)));

    // A copy of that version takes the rows as they are stored now.
    form->graphics().goToVisible(1);
    prompts.script({Answer::Ok});
    click(form->cmdCopy);
    // The copy holds 10:00 with the new length 50 and the 11:00 row that came over from Сидоров,
    // but not 10:30, which is deleted. Copying what the form had in its buffer would give 10:00
    // with 30 minutes, and 10:30.
    EXPECT_EQ(stored(r.petrov, r.massage),
        (QStringList {"09:00 30 01.02.2012", "10:00 50 01.03.2012", "11:00 30 01.03.2012", "10:00 50 05.03.2012",
            "11:00 30 05.03.2012"}));
    EXPECT_EQ(shown(*form),
        (QStringList {"09:00 30 01.02.2012", "10:00 50 01.03.2012", "11:00 30 01.03.2012", "10:00 50 05.03.2012",
            "11:00 30 05.03.2012"}));

    // The renamed executor is listed by his new name, first; the new one is offered; the pair taken away is gone.
    click(bar(*form).cmdNext);
    // Still the second pair with the same code; only the name belonging to it has changed. His
    // grid is empty because his one row now belongs to Петров.
    EXPECT_EQ(form->cboExecutor->currentText(), QStringLiteral("Абрамов А.А."));
    EXPECT_EQ(form->cboExecutor->itemText(0), QStringLiteral("Абрамов А.А."));
    EXPECT_NE(form->cboExecutor->findText(QStringLiteral("Жуков Ж.Ж.")), -1);
    EXPECT_TRUE(shown(*form).isEmpty());
    click(bar(*form).cmdEnd);
    EXPECT_EQ(form->cboExecutor->currentText(), QStringLiteral("Абрамов А.А.")) << "Иванов's pair is gone";
    // Three pairs were opened and one was deleted elsewhere; the form has dropped it from its own
    // list.
    EXPECT_EQ(form->pairs().recordCount(), 2);

    // A version the other workstation adds meanwhile is the latest on the way back.
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) "
                       "VALUES (%1, %2, '08:00', 20, '2012-04-01')")
            .arg(r.petrov)
            .arg(r.massage)));
    // Switches to the latest version while on the second pair; the view stays chosen when the form
    // goes back to the first.
    click(form->cmdTime);
    click(bar(*form).cmdTop);
    // Latest means the highest first day, even one still to come: 01.04 wins although the working
    // date is 05.03.
    EXPECT_EQ(form->tagfromdate, QStringLiteral("01.04.2012"));
    EXPECT_EQ(shown(*form), QStringList {"08:00 20 01.04.2012"});
    EXPECT_EQ(prompts.texts(), QStringList {"Вы уверены?"});
}

// ---- patients -----------------------------------------------------------------------------------------

TEST_F(ExecProcTest, PatientsListWithoutAVersionInForceOnTheLastDayExportsNothingAndSaysWhy)
{
    const Registers r = registers();
    pair(r.petrov, r.massage);
    // The pair's only version begins after the period: the bookings were made under one removed since.
    timetable(r.petrov, r.massage, {{"09:00", 30, QDate(2012, 3, 10)}});
    const QList<qint64> pats = addRows(clinic::table::patients,
        {{QStringLiteral("Яковлев Я.Я."), QDateTime(), QDateTime(), QString()},
            {QStringLiteral("Ёлкина Е.Е."), QDateTime(), QDateTime(), QString()},
            {QStringLiteral("Андреев А.А."), QDateTime(), QDateTime(), QString()}});
    auto at = [](int day, int h, int m) { return QDateTime(QDate(2012, 3, day), QTime(h, m)); };
    // Three bookings count. The other two fall out for one reason each: one lies a day after the
    // period, the other is for another procedure.
    addRows(clinic::table::schedule,
        {{at(3, 9, 30), r.massage, r.petrov, pats.at(0), 30, false},
            {at(2, 9, 0), r.massage, r.petrov, pats.at(0), 30, false},
            {at(2, 9, 30), r.massage, r.petrov, pats.at(1), 30, false},
            {at(8, 9, 0), r.massage, r.petrov, pats.at(2), 30, false}, // after the period
            {at(2, 9, 0), r.bath, r.petrov, pats.at(2), 30, false}}); // another procedure
    auto form = open();

    QStringList rows;
    // The rows are gathered inside the step, while the list window exists, and compared after it
    // has closed.
    expectDialog([&](QDialog &d) {
        auto *list = qobject_cast<framework::ListWindow *>(&d);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Пациенты"));
        const QAbstractItemModel *m = list->grid()->model();
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ФИО пациента"));
        EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Время процедуры"));
        for (int i = 0; i < m->rowCount(); ++i)
            rows << m->index(i, 1).data().toString() + QLatin1Char('|') + m->index(i, 2).data().toString();
        // The list is for reading only, unlike the form's own grid, which can be edited.
        EXPECT_FALSE(list->grid()->isEditing());
        d.close();
        return int(QDialog::Rejected);
    });
    click(form->cmdPatients);
    // Sorted by name, with Ё before Я, and by time within a patient. The name stands on his first
    // row only, so the last line, without one, is the second booking of Яковлев.
    EXPECT_EQ(rows,
        (QStringList {"Ёлкина Е.Е.|02.03.2012 09:30:00", "Яковлев Я.Я.|02.03.2012 09:00:00", "|03.03.2012 09:30:00"}));
    // The period ends on 07.03 and the version starts on 10.03, so no slots are in force that
    // could form the rows of an export. The list itself was still shown.
    EXPECT_EQ(prompts.texts(), QStringList {"Нет расписания, действующего на 07.03.2012."});
    // The list works with cursors of its own in the form's session; afterwards the pairs must be
    // the selected one again.
    EXPECT_EQ(form->session().currentAlias(), QStringLiteral("executors_procedures"));
}

// ---- the export's tables, without the spreadsheet -----------------------------------------------------

TEST_F(ExecProcTest, ExportGridHasEveryDayAndTheSlotsInForceOnTheLastDayWithTheNamesInTheCells)
{
    store::DataSession s(*db);
    // 09:00 and 10:00 from the 1st, 08:00 and 10:00 from the 4th: the last day's version counts for every day.
    const QList<clinic::TimetableRow> timetable {{"09:00", 30, QDate(2012, 3, 1)}, {"10:00", 30, QDate(2012, 3, 1)},
        {"10:00", 30, QDate(2012, 3, 4)}, {"08:00", 30, QDate(2012, 3, 4)}};
    // The version in force is the one with the highest first day not after the last day: 04.03 for
    // 05.03. Its starts, given as 10:00 and 08:00, come back sorted, and 09:00 of the older
    // version is absent.
    const QStringList times = forms::execproc::exportSlots(timetable, QDate(2012, 3, 5));
    EXPECT_EQ(times, (QStringList {"08:00", "10:00"}));
    // Bookings carry 15 seconds while slots have hours and minutes alone, so the match must not
    // depend on the seconds.
    auto at = [](int day, int h, int m) { return QDateTime(QDate(2012, 3, day), QTime(h, m, 15)); };
    // Two patients share 10:00 on 2 March, which has to end in one cell with both names.
    const QList<forms::execproc::Booking> bookings {{1, "Борисов", at(2, 10, 0)}, {2, "Волков", at(2, 10, 0)},
        {3, "Гусев", at(3, 9, 0)}, // a slot of the earlier version: not exported
        {1, "Борисов", at(5, 8, 0)}};
    // Gives a row for each day and slot even if nobody is booked, so empty days still become
    // columns later. The booking at 09:00 has no slot and adds none.
    store::Cursor &grid = forms::execproc::bookedSlots(s, bookings, times, QDate(2012, 3, 1), QDate(2012, 3, 5));
    EXPECT_EQ(grid.alias(), QStringLiteral("curpatxls"));
    EXPECT_EQ(grid.recordCount(), 11) << "5 days of 2 slots, one of them with two patients";

    // Works from the rows bookedSlots() has just left in the session, so the calls cannot be
    // exchanged.
    store::Cursor &pivot = forms::execproc::bookedTimetable(s);
    EXPECT_EQ(pivot.alias(), QStringLiteral("curxpatxls"));
    QStringList names;
    for (int f = 0; f < pivot.fieldCount(); ++f)
        names << pivot.fieldName(f);
    EXPECT_EQ(names,
        (QStringList {"ВРЕМЯ", "01.03.2012 ЧТ", "02.03.2012 ПТ", "03.03.2012 СБ", "04.03.2012 ВС", "05.03.2012 ПН"}));
    const QList<QVariantList> rows = pivot.visibleRows();
    ASSERT_EQ(rows.size(), 2);
    // Text cells may be filled up with blanks, which do not matter here.
    auto trimmed = [](const QVariantList &row) {
        QStringList out;
        for (const QVariant &v : row)
            out << v.toString().trimmed();
        return out;
    };
    EXPECT_EQ(trimmed(rows.at(0)), (QStringList {"08:00", "", "", "", "", "Борисов"}));
    // The third value is 02.03. The slot with two patients took two rows before and is joined into
    // one text here.
    EXPECT_EQ(trimmed(rows.at(1)), (QStringList {"10:00", "", "Борисов, Волков", "", "", ""}));
}

// ---- the export against the real spreadsheet application ---------------------------------------------

class ExecProcExportTest : public CalcFixture
{
protected:
    // This fixture does not derive from FormsTest, so it sets up the database, the global values
    // and the dialog handler itself. The values are saved before reset() changes them.
    void SetUp() override
    {
        CalcFixture::SetUp();
        framework::app().database = db.get();
        saved = clinic::globals();
        clinic::globals().reset(Today);
        clinic::globals().statdate0 = QDate(2012, 3, 1);
        clinic::globals().statdate1 = QDate(2012, 3, 7);
        // Takes the place of scripted steps: it notes the rows of the list window, closes it and
        // lets the form go on to the export.
        framework::DialogRunner::setHandler([this](QDialog &d) {
            auto *list = qobject_cast<framework::ListWindow *>(&d);
            EXPECT_NE(list, nullptr) << "only the patients list is shown";
            if (list) {
                const QAbstractItemModel *m = list->grid()->model();
                for (int i = 0; i < m->rowCount(); ++i)
                    listed << m->index(i, 1).data().toString() + QLatin1Char('|') + m->index(i, 2).data().toString();
            }
            d.close();
            return int(QDialog::Rejected);
        });
    }

    // The handler holds `this` and so is removed first. The base comes last, after the application
    // context has let go of the database.
    void TearDown() override
    {
        framework::DialogRunner::setHandler({});
        clinic::globals() = saved;
        framework::app().database = nullptr;
        CalcFixture::TearDown();
    }

    clinic::Globals saved;
    support::ScriptedPrompter prompts;
    // Lines of the patients list as "name|time", filled by the dialog handler.
    QStringList listed;
};

TEST_F(ExecProcExportTest, EveryDayIsAColumnAndEverySlotInForceOnTheLastDayARowWithTheNamesBooked)
{
    // The codes 5 and 12 are fixed by hand, because the statements below use them directly.
    run("INSERT INTO executors (code, name) VALUES (5, 'Петров П.П.')");
    run("INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES (12, 'Массаж', 'неважно', 2, -1)");
    run("INSERT INTO executors_procedures (execcode, proccode) VALUES (5, 12)");
    // In force on the 1st: 09:00 and 09:30; from the 4th to the period's end: 10:00 and 08:00.
    for (const auto &[begin, from] :
        {std::pair {"09:00", "2012-02-01"}, {"09:30", "2012-02-01"}, {"10:00", "2012-03-04"}, {"08:00", "2012-03-04"}})
        run("INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) VALUES (5, 12, ?, 30, ?)",
            {QString::fromLatin1(begin), QString::fromLatin1(from)});
    // The codes follow the alphabet; the bookings below name patient 2 before patient 1 for the
    // same slot, so the joined cell shows whether names are sorted.
    for (const auto &[code, name] : {std::pair {1, "Борисов Б.Б."}, {2, "Волков В.В."}, {3, "Гусев Г.Г."}})
        run("INSERT INTO patients (code, name) VALUES (?, ?)", {code, QString::fromUtf8(name)});
    // Two bookings must stay out of the workbook: 09:00 on 3 March has no slot in the version in
    // force, and 8 March lies after the period.
    for (const auto &[dt, patcode] : {std::pair {"2012-03-02 10:00:00", 2}, {"2012-03-02 10:00:00", 1},
             {"2012-03-03 09:00:00", 3}, {"2012-03-05 08:00:00", 1}, {"2012-03-08 08:00:00", 3}})
        run("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, 12, 5, ?, 30, 0)",
            {QString::fromLatin1(dt), patcode});

    auto form = std::make_unique<frmexecproc>(nullptr, Today);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->load();
    form->show();
    reports::Spreadsheet probe;
    probe.attach();
    // Counted before the click, since other workbooks may be open in the application; the export
    // must add exactly one.
    const int before = probe.workbookCount();
    QTest::mouseClick(form->cmdPatients, Qt::LeftButton);

    // The list covers all bookings of the period, so Гусев at 09:00 is here although the export
    // has no row for him. 8 March is in neither.
    EXPECT_EQ(listed,
        (QStringList {"Борисов Б.Б.|02.03.2012 10:00:00", "|05.03.2012 08:00:00", "Волков В.В.|02.03.2012 10:00:00",
            "Гусев Г.Г.|03.03.2012 09:00:00"}));
    EXPECT_TRUE(prompts.messages().empty());
    ASSERT_EQ(probe.workbookCount(), before + 1);
    auto sheet = current();
    const QStringList header {"ВРЕМЯ", "01.03.2012 ЧТ", "02.03.2012 ПТ", "03.03.2012 СБ", "04.03.2012 ВС",
        "05.03.2012 ПН", "06.03.2012 ВТ", "07.03.2012 СР"};
    // Columns are counted from 1 and the list from 0. The first is the time, the others are the
    // seven days of the period.
    for (int col = 1; col <= header.size(); ++col)
        EXPECT_EQ(sheet->cell(1, col), QVariant(header.at(col - 1))) << col;
    // No ninth column: the export ends with the last day of the period.
    EXPECT_FALSE(sheet->cell(1, header.size() + 1).isValid());
    EXPECT_EQ(sheet->cell(2, 1), QVariant("08:00"));
    EXPECT_EQ(sheet->cell(3, 1), QVariant("10:00"));
    EXPECT_FALSE(sheet->cell(4, 1).isValid()) << "the slots of the earlier version are not rows";
    // Row 2 is 08:00 and column 6 is 05.03, as day n stands in column n + 1.
    EXPECT_EQ(sheet->cell(2, 6), QVariant("Борисов Б.Б."));
    // Row 3 is 10:00 and column 3 is 02.03, with the two patients in order of name.
    EXPECT_EQ(sheet->cell(3, 3), QVariant("Борисов Б.Б., Волков В.В."));
    // Goes over the other twelve cells of the table, so a name written in the wrong place is found
    // wherever it is.
    for (int row = 2; row <= 3; ++row) {
        for (int col = 2; col <= header.size(); ++col) {
            if ((row == 2 && col == 6) || (row == 3 && col == 3))
                continue;
            const QVariant v = sheet->cell(row, col);
            // A cell never written and one holding an empty text both count as empty.
            EXPECT_TRUE(!v.isValid() || v.toString().isEmpty())
                << row << "," << col << " " << v.toString().toStdString();
        }
    }
    EXPECT_TRUE(sheet->rowBold(1));
    // After the export the pairs are selected again, as the form's other buttons expect.
    EXPECT_EQ(form->session().currentAlias(), QStringLiteral("executors_procedures"));
}

TEST_F(ExecProcTest, ButtonsThatReadWhileAnotherProgramHoldsTheFileReportItFromTheirHandlers)
{
    // A version that begins after the period: the patients list then ends without a workbook.
    auto form = openWithRows({{"09:00", 30, QDate(2012, 3, 10)}});
    // Taken before the lock, as the state the form has to show again at the end.
    const QStringList before = shown(*form);
    // With this handler an error caught in a button's routine ends in the box that the checks
    // below look for. The former handler is kept and put back after the lock is gone.
    framework::ErrorHandler previous = framework::setErrorHandler(&framework::ErrLog);
    {
        support::OtherProgram backup(db->path());
        // An exclusive SQLite lock keeps out readers too, so these buttons fail although they
        // write nothing.
        ASSERT_TRUE(backup.run("BEGIN EXCLUSIVE;"));
        // Each button has to report its own routine, which shows that the error was caught there
        // and did not travel further.
        expectEachReportsTheFileInUse({{form->cmdPatients, QStringLiteral("frmexecproc.cmdPatients.Click")},
            {form->cmdTime, QStringLiteral("frmexecproc.cmdTime.Click")}});
        // The list window must not open when its rows could not be read; no step is scripted for
        // it either.
        EXPECT_EQ(dialogsShown, 0);
        EXPECT_TRUE(backup.finish());
    }
    framework::setErrorHandler(std::move(previous));

    // The other program gone, the list opens and the view changes back.
    prompts.clear();
    expectDialog([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Пациенты"));
        d.close();
        return int(QDialog::Rejected);
    });
    click(form->cmdPatients);
    click(form->cmdTime);
    EXPECT_EQ(shown(*form), before);
    // The list opens this time, and the message about the missing version shows that the routine
    // ran to its end: the timetable starts on 10.03, after the period.
    EXPECT_EQ(prompts.texts(), QStringList {"Нет расписания, действующего на 07.03.2012."});
}

} // namespace
} // namespace formstest
