// The patients form driven as a person drives it: the controls and their enabling, adding a patient and a
// prescription, the frequency a picked procedure brings, the spinner's limits, deleting prescriptions, the
// calendars, find, the four buttons, and the board opened from the form for a booking.
#include "board/boardgeometry.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "board/myshape.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "forms/frmgrdprc.h"
#include "forms/frmpatdoct.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "forms/registration.h"
#include "forms/timecalendar.h"
#include "formsfixture.h"
#include "framework/addoptionform.h"
#include "framework/cursortablemodel.h"
#include "framework/errlog.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"
#include "framework/searchclass.h"
#include "framework/searchform.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace formstest {
namespace {

using forms::frmpatients;
using framework::CursorTableModel;

// These texts are compared with what the tables hold, so they must match the stored spelling
// exactly. kAny serves two columns: it is a frequency, and also the voucher type that a newly
// added patient is stored with until somebody chooses one.
const QString kSocial = QStringLiteral("социальная");
const QString kCommercial = QStringLiteral("коммерческая");
const QString kAny = QStringLiteral("неважно");
const QString kEveryDay = QStringLiteral("каждый день");
const QString kEveryOtherDay = QStringLiteral("через день");

// A moment in March 2012, midnight unless an hour is given. The day must lie in 1 to 31; outside
// that QDate is invalid and so is the result. For example, at(6, 9, 30) is 06.03.2012 09:30.
QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2012, 3, day), QTime(hour, minute));
}

// A test first stores its patients and procedures, then calls open(), and from there works with
// the controls. What is checked afterwards comes from two places: the cursors of the form's
// session, which already show an unsaved edit, and scalar(), which reads what the database has
// stored.
class PatientsTest : public FormsTest
{
protected:
    // The windows opened from the form go first, then the form, then whatever the base fixture set
    // up beneath them. windows() leaves out the form, which the unique_ptr owns, so qDeleteAll
    // cannot delete it a second time. A test that failed before open() is fine too, since
    // resetting an empty pointer does nothing.
    void TearDown() override
    {
        // The board, the doctors and the bookings that the form's buttons opened.
        qDeleteAll(windows<framework::kurform>());
        form.reset();
        FormsTest::TearDown();
    }

    // The top-level windows of a kind that are open now, the patients form aside.
    template<typename Window> QList<Window *> windows() const
    {
        // topLevelWidgets() also lists hidden windows, so a window that was closed but not yet
        // deleted would still be counted here.
        QList<Window *> out;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<Window *>(w); found && w != form.get())
                out << found;
        }
        return out;
    }
    // Closes a window as a person does and lets the event loop take it away.
    template<typename Window> static void closeWindow(Window *window)
    {
        // The QPointer turns null when the window is destroyed, which gives the check at the end
        // something valid to look at after the raw pointer has gone stale.
        QPointer<Window> shown(window);
        window->close();
        // Deletion on close goes through deleteLater(), and processEvents() called outside a
        // running event loop does not deliver such events, so they are sent here by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "the window goes when it closes";
    }

    // The returned reference stays valid until TearDown or another call of open(), which replaces
    // the form.
    frmpatients &open()
    {
        form = std::make_unique<frmpatients>();
        // The unique_ptr owns the form. If Qt deleted it on close as well, the pointer would be
        // left dangling and reset() would delete it twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        // Key presses and the hasFocus() checks of the tests depend on the form being the active
        // window.
        activate(form.get());
        return *form;
    }

    // A patient with prescriptions of the procedures given by code.
    qint64 patient(const QString &name, const QString &passtype = kCommercial, const QList<QVariantList> &rx = {},
        const QDateTime &end = at(31, 23, 59))
    {
        // The table gives the code, and addRows hands it back for the single row stored here.
        // Passing an invalid QDateTime as the end gives a patient whose voucher has no end, which
        // the calendar test relies on.
        const qint64 code = addRows(clinic::table::patients, {{name, at(1), end, passtype}}).constFirst();
        // Callers list procedure code, count and frequency; the patient's code is put in front
        // here because it is not known until the patient is stored. So {massage, 10, kEveryDay}
        // becomes {code, massage, 10, kEveryDay}.
        QList<QVariantList> rows;
        for (const QVariantList &r : rx)
            rows.append(QVariantList {code} + r);
        if (!rows.isEmpty())
            addRows(clinic::table::patients_procedures, rows);
        return code;
    }
    qint64 procedure(const QString &name, const QString &frequency = kAny, int peoples = 1)
    {
        return addRows(clinic::table::procedures, {{name, frequency, peoples, -1}}).constFirst();
    }

    framework::picbtns &bar() const { return *reinterpret_cast<framework::picbtns *>(form->Picbtns1); }

    framework::RecordGrid *grid() const { return form->grdProcedures; }
    QRect cellRect(int row, int gridColumn) const
    {
        // Tests number the grid's columns from 0: procedure, count, frequency. The model also has
        // a column for the delete marks, so viewColumn() has to translate the number before an
        // index is made. The rectangle is in viewport coordinates, which is what the mouse helpers
        // need.
        return grid()->visualRect(grid()->model()->index(row, CursorTableModel::viewColumn(gridColumn)));
    }
    QString shown(int row, int gridColumn) const
    {
        const QModelIndex i = grid()->model()->index(row, CursorTableModel::viewColumn(gridColumn));
        // Asks the delegate for its text because what a person sees can differ from the raw value:
        // a prescription stores the code of its procedure, while the tests expect the name in
        // column 0. Without a styled delegate the raw value is taken as it is.
        auto *d = qobject_cast<QStyledItemDelegate *>(grid()->itemDelegateForIndex(i));
        return d ? d->displayText(i.data(), QLocale()) : i.data().toString();
    }
    // The editor of a cell, opened by a double click.
    template<typename Editor> Editor *editCell(int row, int gridColumn)
    {
        // The single click makes the cell current, as a person's first click would, and the double
        // click then asks for the editor.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(row, gridColumn).center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(row, gridColumn).center());
        // Editors closed before may linger, hidden, until the event loop deletes them.
        for (Editor *e : grid()->viewport()->findChildren<Editor *>()) {
            if (e->isVisible())
                return e;
        }
        // Null means that no editor of this kind opened. The viewing test expects exactly that;
        // the others must check for it before they use the pointer.
        return nullptr;
    }
    // Enter in a cell's editor: the grid takes the value once the event loop gets to it.
    static void enter(QWidget *editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Opens the list of a cell and clicks the named entry in it.
    void pick(int row, int gridColumn, const QString &name)
    {
        // A failed ASSERT in here leaves just this helper, not the test that called it, so the
        // test runs on and its later checks may fail as a consequence. Look at the first failure.
        auto *box = editCell<QComboBox>(row, gridColumn);
        ASSERT_NE(box, nullptr) << "the list of the cell";
        // findText() matches the whole text and its case, so the name must be given as the list
        // shows it; -1 means that the list lacks it.
        const int i = box->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        // The popup must be open before the click: the entry's rectangle is taken from the laid
        // out view, and a click there makes the choice the way a person does, with the signals
        // that setting the index from code would not all send.
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(i, 0)).center());
    }

    // These cursors belong to the form's own session, so they show the current row with its
    // unsaved changes. To learn what reached the database, use scalar() instead. Both need an open
    // form.
    store::Cursor &patients() const { return form->session().cursor(clinic::table::patients); }
    store::Cursor &prescriptions() const { return form->session().cursor(clinic::table::patients_procedures); }

    // Empty until open() runs. grid(), the cell helpers and the two cursors go through it, so they
    // must not be called earlier; patient() and procedure() do not need it.
    std::unique_ptr<frmpatients> form;
};

TEST_F(PatientsTest, ShowsThePatientAndOnlyItsPrescriptionsReadOnlyWhileViewing)
{
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    const qint64 massage = procedure(QStringLiteral("Массаж"));
    // The massage comes first here although the bath was registered earlier and also precedes it
    // by name. The checks below expect it in row 0, so the grid has to keep the order in which the
    // prescriptions were stored.
    patient(QStringLiteral("Иванов Иван"), kSocial, {{massage, 10, kEveryDay}, {bath, 3, kEveryOtherDay}});
    patient(QStringLiteral("Петров Петр"), kCommercial, {{bath, 5, kAny}});
    frmpatients &f = open();

    EXPECT_EQ(f.objectName(), QStringLiteral("frmpatients"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Пациенты"));
    EXPECT_TRUE(f.Picbtns1->usercontrolmode);
    EXPECT_EQ(f.txtName->text(), QStringLiteral("Иванов Иван"));
    EXPECT_EQ(f.txtBegintime->text(), QStringLiteral("01.03.2012 00:00:00"));
    EXPECT_EQ(f.txtEndtime->text(), QStringLiteral("31.03.2012 23:59:00"));
    EXPECT_EQ(f.cboPasstype->currentText(), kSocial);
    QStringList types;
    for (int i = 0; i < f.cboPasstype->count(); ++i)
        types << f.cboPasstype->itemText(i);
    EXPECT_EQ(types, QStringList({kSocial, kCommercial}));
    EXPECT_FALSE(f.cboPasstype->isEditable());
    EXPECT_EQ(f.txtName->maxLength(), 50);

    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << grid()->model()->headerData(CursorTableModel::viewColumn(c), Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Процедура", "Количество", "Частота"}));
    ASSERT_EQ(grid()->model()->rowCount(), 2);
    EXPECT_EQ(shown(0, 0), QStringLiteral("Массаж"));
    EXPECT_EQ(shown(0, 1), QStringLiteral("10"));
    EXPECT_EQ(shown(1, 0), QStringLiteral("Ванна"));
    EXPECT_EQ(shown(1, 2), kEveryOtherDay);

    // Viewing: nothing can be changed, no delete marks; the code box is disabled in both modes.
    EXPECT_FALSE(f.txtCode->isEnabled());
    EXPECT_TRUE(f.txtName->isReadOnly());
    EXPECT_TRUE(f.txtBegintime->isReadOnly());
    EXPECT_FALSE(f.cboPasstype->isEnabled());
    EXPECT_FALSE(grid()->isEditing());
    EXPECT_FALSE(grid()->isDeleteMarkShown());
    // A double click on a cell while viewing must open no list at all, which editCell reports as
    // null.
    EXPECT_EQ(editCell<QComboBox>(0, 0), nullptr);
    // The two toolbar buttons change their role with the mode. cmdEdit starts an edit while
    // viewing and reverts it while editing; cmdAdd starts an addition while viewing and saves
    // while editing. The tests below use both roles without saying so.
    click(f.Picbtns1->cmdEdit);
    ASSERT_TRUE(f.Picbtns1->EditMode);
    EXPECT_FALSE(f.txtCode->isEnabled());
    EXPECT_FALSE(f.txtName->isReadOnly());
    EXPECT_FALSE(f.txtEndtime->isReadOnly());
    EXPECT_TRUE(f.cboPasstype->isEnabled());
    EXPECT_TRUE(grid()->isEditing());
    EXPECT_TRUE(grid()->isDeleteMarkShown());
    // Reverts the edit, so that the form is viewing again before it moves to the next patient.
    click(f.Picbtns1->cmdEdit);

    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(f.txtName->text(), QStringLiteral("Петров Петр"));
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(shown(0, 0), QStringLiteral("Ванна"));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatientsTest, ANewPatientHasTodaysVoucherNoTypeAndTheCursorInTheName)
{
    patient(QStringLiteral("Иванов Иван"));
    frmpatients &f = open();
    // The answer to the question of what to add is prepared before the click that raises it. In
    // these tests 1 adds a patient and 2 adds a prescription for the current one.
    expectAddOption(1);
    click(f.Picbtns1->cmdAdd);
    ASSERT_TRUE(f.Picbtns1->EditMode);
    ASSERT_TRUE(f.Picbtns1->AddMode);

    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(f.txtBegintime->text(), today + QStringLiteral(" 00:00:00"));
    EXPECT_EQ(f.txtEndtime->text(), today + QStringLiteral(" 23:59:00"));
    // The record holds kAny, but the list offers just the two real voucher types, so nothing in it
    // can be selected. The next check reads the cursor to show that the value is there all the
    // same.
    EXPECT_EQ(f.cboPasstype->currentIndex(), -1) << "the list offers no \"неважно\"";
    EXPECT_EQ(patients().value(QStringLiteral("passtype")).toString().trimmed(), kAny);
    EXPECT_TRUE(f.txtName->hasFocus());
    EXPECT_TRUE(f.Tag.isEmpty());
    EXPECT_FALSE(f.txtCode->text().isEmpty()) << "the table gives the code";
    EXPECT_EQ(grid()->model()->rowCount(), 0);

    typeText(f.txtName, QStringLiteral("Новикова Анна"));
    // The second click saves. The voucher type was never chosen, and the save must go through
    // without a prompt and store kAny.
    click(f.Picbtns1->cmdAdd);
    EXPECT_FALSE(f.Picbtns1->EditMode);
    EXPECT_EQ(
        scalar("SELECT passtype FROM patients WHERE name = ?", {QStringLiteral("Новикова Анна")}).toString(), kAny);
    // The database keeps date-times as text with the year first, whereas the form's fields show
    // the day first, so the expected strings of the two differ.
    EXPECT_EQ(scalar("SELECT endtime FROM patients WHERE name = ?", {QStringLiteral("Новикова Анна")}).toString(),
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:00"));
    EXPECT_TRUE(prompts.messages().empty());
}

// A run started for another day than the clock's (a run past midnight, or one started for a day) gives a new
// guest's voucher that day: today is the run's.
TEST_F(PatientsTest, ANewPatientsVoucherIsOfTheRunsToday)
{
    clinic::Globals &g = clinic::globals();
    // A copy, because g refers to the shared globals and the next lines change it. The guard puts
    // the value back even when an ASSERT leaves the test early, so later tests see the clock's day
    // again.
    const QDate clock = g.today;
    const auto restore = qScopeGuard([&] { g.today = clock; });
    g.today = QDate(2012, 3, 20);
    // Were the two days equal, the checks below could not tell the run's day from the clock's.
    ASSERT_NE(g.today, QDate::currentDate());
    frmpatients &f = open();
    expectAddOption(1);
    click(f.Picbtns1->cmdAdd);
    ASSERT_TRUE(f.Picbtns1->AddMode);
    EXPECT_EQ(f.txtBegintime->text(), QStringLiteral("20.03.2012 00:00:00"));
    EXPECT_EQ(f.txtEndtime->text(), QStringLiteral("20.03.2012 23:59:00"));
}

// The first patient already has a prescription and the addition is made on the second. A form that
// kept the first patient's rows in the grid, or gave the new row the wrong patient, would show two
// rows or a wrong patcode.
TEST_F(PatientsTest, ANewPrescriptionBelongsToTheCurrentPatientWithTheCursorInTheGrid)
{
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    patient(QStringLiteral("Иванов Иван"), kCommercial, {{bath, 1, kAny}});
    const qint64 second = patient(QStringLiteral("Петров Петр"));
    frmpatients &f = open();
    click(f.Picbtns1->cmdNext);
    expectAddOption(2);
    click(f.Picbtns1->cmdAdd);
    ASSERT_TRUE(f.Picbtns1->EditMode);

    EXPECT_TRUE(grid()->hasFocus());
    EXPECT_TRUE(f.Tag.isEmpty());
    ASSERT_EQ(grid()->model()->rowCount(), 1) << "only the new row of this patient";
    EXPECT_EQ(prescriptions().value(QStringLiteral("patcode")).toLongLong(), second);
    EXPECT_EQ(f.txtName->text(), QStringLiteral("Петров Петр"));
    // The procedure has to be chosen before the save, as the count after it looks for a row with
    // both the patient's and the bath's code.
    pick(0, 0, QStringLiteral("Ванна"));
    click(f.Picbtns1->cmdAdd);
    EXPECT_EQ(
        scalar("SELECT count(*) FROM patients_procedures WHERE patcode = ? AND proccode = ?", {second, bath}).toInt(),
        1);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatientsTest, APrescriptionOfAPatientAddedInTheSameEditIsThatPatients)
{
    procedure(QStringLiteral("Ванна"));
    patient(QStringLiteral("Иванов Иван"));
    frmpatients &f = open();
    expectAddOption(1);
    click(f.Picbtns1->cmdAdd);
    typeText(f.txtName, QStringLiteral("Новикова Анна"));
    // The code is there as soon as the patient is added, before any save, and the prescription
    // below has to carry this very value.
    const qint64 added = patients().value(QStringLiteral("code")).toLongLong();
    // The form's own add, while the new patient is still unsaved.
    expectAddOption(2);
    // Called directly because a click on cmdAdd would save at this point instead of adding.
    ASSERT_TRUE(f.Picbtns1->AddRec());
    EXPECT_EQ(prescriptions().value(QStringLiteral("patcode")).toLongLong(), added);
    EXPECT_EQ(grid()->model()->rowCount(), 1);
    // A direct call of AddRec() leaves "child" in Tag after adding a prescription. When the
    // addition came from a click on the toolbar, the tests above find Tag empty once the click has
    // been handled.
    EXPECT_EQ(f.Tag, QStringLiteral("child"));
    pick(0, 0, QStringLiteral("Ванна"));
    click(f.Picbtns1->cmdAdd);
    EXPECT_EQ(scalar("SELECT count(*) FROM patients_procedures WHERE patcode = ?", {added}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT name FROM patients WHERE code = ?", {added}).toString(), QStringLiteral("Новикова Анна"));
}

TEST_F(PatientsTest, APrescriptionNeedsAPatient)
{
    procedure(QStringLiteral("Ванна"));
    frmpatients &f = open();
    expectAddOption(2);
    click(f.Picbtns1->cmdAdd);
    EXPECT_FALSE(f.Picbtns1->EditMode);
    EXPECT_EQ(prompts.texts(), QStringList {QStringLiteral("Нет пациента, которому назначить процедуру.")});
    // The refusal must come before a row is appended; otherwise an empty prescription without a
    // patient would wait in the cursor for the next save.
    EXPECT_EQ(prescriptions().recordCount(), 0);
}

struct FrequencyCase
{
    const char *name;
    QString passtype; // of the patient; empty: a patient added in this edit, still "неважно"
    QString procedureFrequency;
    QString expected; // the empty text: the row's frequency stays as it was
};

// GoogleTest finds this function through the namespace of its argument and prints the case's name
// in a failure, where it would otherwise dump the bytes of the struct. It therefore has to stay in
// the same namespace as FrequencyCase.
void PrintTo(const FrequencyCase &c, std::ostream *os)
{
    *os << c.name;
}

// TEST_P needs a fixture that also carries the parameter. Keeping it apart from PatientsTest lets
// the plain TEST_F tests go on using that class without one.
class FrequencyTest : public PatientsTest, public ::testing::WithParamInterface<FrequencyCase>
{
};

TEST_P(FrequencyTest, APickedProcedureBringsTheFrequencyOfTheVoucherType)
{
    const FrequencyCase &c = GetParam();
    procedure(QStringLiteral("Ванна"), kAny);
    // The procedure to be picked is the second in the register, so the test does not pass merely
    // because the first entry was taken.
    procedure(QStringLiteral("Массаж"), c.procedureFrequency);
    if (!c.passtype.isEmpty())
        patient(QStringLiteral("Иванов Иван"), c.passtype);
    frmpatients &f = open();
    if (c.passtype.isEmpty()) {
        expectAddOption(1);
        click(f.Picbtns1->cmdAdd);
        typeText(f.txtName, QStringLiteral("Новикова Анна"));
        // This click saves, so by the time the prescription is added the patient is already stored
        // with kAny as the voucher type. The second cmdAdd click below starts a new addition.
        click(f.Picbtns1->cmdAdd);
    }
    expectAddOption(2);
    click(f.Picbtns1->cmdAdd);
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    // A text that no procedure and no rule would bring. If it is still there after the pick, the
    // frequency was left alone; if the row had started with kAny, a frequency set to kAny would
    // look the same as one not touched.
    prescriptions().setValue(QStringLiteral("frequency"), QStringLiteral("прежняя"));

    pick(0, 0, QStringLiteral("Массаж"));
    EXPECT_EQ(shown(0, 0), QStringLiteral("Массаж"));
    // Two cases traced: for a social voucher and a procedure given every day, the result is
    // kEveryOtherDay. For "льготная" the expected text is empty, so "прежняя" must have survived
    // the pick.
    const QString expected = c.expected.isEmpty() ? QStringLiteral("прежняя") : c.expected;
    EXPECT_EQ(prescriptions().value(QStringLiteral("frequency")).toString().trimmed(), expected);

    // The user may choose another frequency afterwards.
    pick(0, 2, kAny);
    EXPECT_EQ(prescriptions().value(QStringLiteral("frequency")).toString().trimmed(), kAny);
    click(f.Picbtns1->cmdAdd);
    // This table holds a single row here, so the query needs no condition.
    EXPECT_EQ(scalar("SELECT frequency FROM patients_procedures").toString(), kAny);
    EXPECT_TRUE(prompts.messages().empty());
}

// A social voucher gives every other day whatever the procedure says; a commercial or unchosen one
// gives the procedure's own frequency; another type changes nothing. "социальная-2" counts as
// social because its first ten letters are "социальная" and the comparison stops there. The names
// become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, FrequencyTest,
    ::testing::Values(FrequencyCase {"SocialGivesEveryOtherDay", kSocial, kEveryDay, kEveryOtherDay},
        FrequencyCase {"SocialWhateverTheProcedureSays", kSocial, kAny, kEveryOtherDay},
        FrequencyCase {"CommercialGivesTheProceduresOwn", kCommercial, kEveryDay, kEveryDay},
        FrequencyCase {"ANewPatientsTypeStillUnchosenGivesTheProceduresOwn", {}, kEveryDay, kEveryDay},
        FrequencyCase {"ComparedAsFarAsTheListValueReaches", QStringLiteral("социальная-2"), kEveryDay, kEveryOtherDay},
        FrequencyCase {"AnyOtherTypeLeavesTheFrequency", QStringLiteral("льготная"), kEveryDay, {}}),
    [](const ::testing::TestParamInfo<FrequencyCase> &info) { return std::string(info.param.name); });

TEST_F(PatientsTest, TheCountSpinnerRefusesMoreThanTwentyAndLessThanNoneTypedOrByArrows)
{
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    // Starting at 19 leaves room for one step up: the first press of the arrow gives 20 and the
    // second must change nothing.
    patient(QStringLiteral("Иванов Иван"), kCommercial, {{bath, 19, kAny}});
    frmpatients &f = open();
    click(f.Picbtns1->cmdEdit);

    auto *spin = editCell<QSpinBox>(0, 1);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 19);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 20);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->value(), 20);
    spin->selectAll();
    typeText(spin, QStringLiteral("21"));
    // The spinner checks each key as it is typed. The 2 is within 0 to 20 and is taken; 21 is
    // above the maximum and no further digit could bring it back into range, so the 1 is dropped.
    EXPECT_EQ(spin->value(), 2) << "the 1 that would make 21 is refused";
    spin->selectAll();
    // With a minimum of 0 a minus can never begin a valid number, so it is dropped and the 1 after
    // it is taken. The stored count becomes 1, not -1 and not the former value.
    typeText(spin, QStringLiteral("-1"));
    enter(spin);
    EXPECT_EQ(prescriptions().value(QStringLiteral("proccount")).toInt(), 1) << "the minus is refused";

    // Enter closed the former editor, so the old pointer must not be used again and the cell is
    // opened anew.
    spin = editCell<QSpinBox>(0, 1);
    ASSERT_NE(spin, nullptr);
    spin->selectAll();
    typeText(spin, QStringLiteral("0"));
    QTest::keyClick(spin, Qt::Key_Down);
    // The arrow stops at the minimum and does not wrap round to 20.
    EXPECT_EQ(spin->value(), 0);
    spin->selectAll();
    typeText(spin, QStringLiteral("20"));
    enter(spin);
    EXPECT_EQ(prescriptions().value(QStringLiteral("proccount")).toInt(), 20);
    click(f.Picbtns1->cmdAdd);
    EXPECT_EQ(scalar("SELECT proccount FROM patients_procedures").toInt(), 20);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatientsTest, TwoPrescriptionsMarkedDeletedAreBothGoneAfterTheSave)
{
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    const qint64 massage = procedure(QStringLiteral("Массаж"));
    const qint64 mud = procedure(QStringLiteral("Грязи"));
    const qint64 pat
        = patient(QStringLiteral("Иванов Иван"), kCommercial, {{bath, 1, kAny}, {massage, 2, kAny}, {mud, 3, kAny}});
    frmpatients &f = open();
    click(f.Picbtns1->cmdEdit);
    ASSERT_TRUE(grid()->isDeleteMarkShown());
    // The marks of the first and of the third row; both stay shown, ticked, until the save.
    const auto mark = [this](int row) {
        // The mark column is a position in the view itself, so unlike the data columns it is not
        // passed through viewColumn().
        const QRect r = grid()->visualRect(grid()->model()->index(row, CursorTableModel::DeleteMarkColumn));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    };
    mark(0);
    ASSERT_EQ(grid()->model()->rowCount(), 3);
    // Row 2 is still the mud here, because marking row 0 did not take that row out of the grid. If
    // rows vanished as they were marked, this click would land on nothing.
    mark(2);
    ASSERT_EQ(grid()->model()->rowCount(), 3);
    EXPECT_EQ(shown(1, 0), QStringLiteral("Массаж"));
    // The cursor no longer counts the two marked rows while the grid still shows three. The two
    // numbers agree again after the save, when the grid is down to one row.
    EXPECT_EQ(prescriptions().recordCount(), 1);
    click(f.Picbtns1->cmdAdd);
    EXPECT_FALSE(f.Picbtns1->EditMode);
    EXPECT_TRUE(prompts.messages().empty());
    // group_concat joins the codes that are left with commas, so equality with a single code
    // proves both that the massage stayed and that the other two are gone.
    EXPECT_EQ(scalar("SELECT group_concat(proccode) FROM patients_procedures WHERE patcode = ?", {pat}).toString(),
        QString::number(massage));
    EXPECT_FALSE(prescriptions().hasPendingChanges());
    EXPECT_EQ(grid()->model()->rowCount(), 1);
}

TEST_F(PatientsTest, CalendarsActOnlyWhileEditingAPatientWhoseVoucherHasAnEnd)
{
    // An invalid date-time is stored as the end, so this first patient has a voucher without one.
    // The second patient has the default end, 31 March 23:59.
    patient(QStringLiteral("Без конца"), kCommercial, {}, QDateTime());
    patient(QStringLiteral("Иванов Иван"));
    frmpatients &f = open();
    // The field keeps its separators when it is empty, so they are removed before the text is
    // tested for emptiness.
    ASSERT_TRUE(f.txtEndtime->text().remove(QRegularExpression("[.: ]")).isEmpty());

    // Viewing: neither button opens anything; editing a patient without an end: neither does.
    click(f.cmdBeginCalendar);
    click(f.cmdEndCalendar);
    click(f.Picbtns1->cmdEdit);
    click(f.cmdBeginCalendar);
    click(f.cmdEndCalendar);
    EXPECT_EQ(dialogsShown, 0);
    // Reverts, since the form has to be viewing before it moves to the second patient.
    click(f.Picbtns1->cmdEdit);

    click(f.Picbtns1->cmdNext);
    click(f.cmdBeginCalendar);
    EXPECT_EQ(dialogsShown, 0) << "viewing";
    click(f.Picbtns1->cmdEdit);
    const QDate today = QDate::currentDate();
    const QDate chosen = today.addDays(3);
    // The handler runs while the click on the calendar button is still being handled, so it must
    // be prepared first. Its captures by reference are fine because the click returns before the
    // local variables go.
    expectDialog([&](QDialog &d) {
        auto *t = qobject_cast<forms::timecalendar *>(&d);
        EXPECT_NE(t, nullptr);
        // An EXPECT does not stop the handler, so the null pointer is dealt with separately; the
        // dialog still gets an answer and the click can return.
        if (!t)
            return int(QDialog::Rejected);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Календарь"));
        EXPECT_EQ(t->chosenDateTime(), QDateTime(today, QTime(0, 0, 0))) << "today, whatever the field holds";
        EXPECT_EQ(t->monthCalendar()->firstDayOfWeek(), Qt::Monday);
        t->monthCalendar()->setSelectedDate(chosen);
        t->spnHours->setValue(8);
        // Closing the calendar is how the choice is taken: the checks after the click expect the
        // selected day at 08:00 in the cursor and in the field.
        d.close();
        return d.result();
    });
    click(f.cmdBeginCalendar);
    EXPECT_EQ(patients().value(QStringLiteral("begintime")).toDateTime(), QDateTime(chosen, QTime(8, 0)));
    EXPECT_EQ(f.txtBegintime->text(), chosen.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 08:00:00"));

    expectDialog([&](QDialog &d) {
        auto &t = static_cast<forms::timecalendar &>(d);
        // The start button offers the day at 00:00 and the end button at 23:59. Closing the dialog
        // without touching anything stores that offer, in place of the 31 March the patient had.
        EXPECT_EQ(t.chosenDateTime(), QDateTime(today, QTime(23, 59, 0)));
        d.close();
        return d.result();
    });
    click(f.cmdEndCalendar);
    EXPECT_EQ(patients().value(QStringLiteral("endtime")).toDateTime(), QDateTime(today, QTime(23, 59, 0)));
    click(f.Picbtns1->cmdAdd);
    EXPECT_EQ(scalar("SELECT begintime FROM patients WHERE name = 'Иванов Иван'").toString(),
        chosen.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:00:00"));
}

TEST_F(PatientsTest, FindShowsTheListAndStaysOnThePatientChosenThere)
{
    patient(QStringLiteral("Иванов Иван"), kCommercial, {}, at(20, 12));
    patient(QStringLiteral("Петров Петр"), kCommercial, {}, at(25, 23, 59));
    patient(QStringLiteral("Сидоров Олег"));
    frmpatients &f = open();
    // Without arguments the search sets no condition, so the list that follows holds the three
    // patients. The two dialogs are answered in the order in which they are prepared.
    expectSearch();
    expectDialog([](QDialog &d) {
        auto *list = qobject_cast<framework::ListWindow *>(&d);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        framework::RecordGrid *g = list->grid();
        QStringList headers;
        // The list has hidden columns, so headers are gathered from the visible ones. The visible
        // columns begin at 1, which is why the name is read at column 2 and the voucher's end at
        // column 3.
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            if (!g->isColumnHidden(c))
                headers << g->model()->headerData(c, Qt::Horizontal).toString();
        }
        EXPECT_EQ(headers, QStringList({"Код", "ФИО пациента", "Путевка до"}));
        EXPECT_EQ(g->model()->rowCount(), 3);
        EXPECT_EQ(g->model()->index(1, 3).data().toString(), QStringLiteral("25.03.2012 23:59:00"));
        EXPECT_FALSE(g->model()->flags(g->model()->index(1, 2)) & Qt::ItemIsEditable);
        // Clicking the second row makes it current, and closing the list leaves the form on that
        // patient.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 2)).center());
        d.close();
        return d.result();
    });
    click(f.Picbtns1->cmdFind);
    EXPECT_EQ(f.txtName->text(), QStringLiteral("Петров Петр"));
    // The chosen patient is the middle one of three, so the form must know it is at neither end
    // and offer moves both ways.
    EXPECT_FALSE(f.Picbtns1->lstarttop);
    EXPECT_TRUE(f.Picbtns1->cmdPrev->isEnabled());
    EXPECT_TRUE(f.Picbtns1->cmdNext->isEnabled());
}

TEST_F(PatientsTest, UnderAFilterAPrescriptionGoesToTheFoundPatient)
{
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    patient(QStringLiteral("Иванов Иван"), kSocial, {{bath, 1, kAny}});
    const qint64 found = patient(QStringLiteral("Петров Петр"), kSocial);
    patient(QStringLiteral("Петухов Олег"));
    frmpatients &f = open();
    // The condition matches by the beginning of the name: "Пет" finds both "Петров Петр" and
    // "Петухов Олег", but not "Иванов Иван".
    expectSearch(QStringLiteral("name"), QStringLiteral("равно"), QStringLiteral("Пет"));
    expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), 2); });
    click(f.Picbtns1->cmdFind);
    ASSERT_EQ(f.txtName->text(), QStringLiteral("Петров Петр"));
    // Previous is disabled although another patient stands earlier in the table, because the ends
    // are those of the filtered set.
    EXPECT_FALSE(f.Picbtns1->cmdPrev->isEnabled());
    EXPECT_EQ(grid()->model()->rowCount(), 0);

    expectAddOption(2);
    click(f.Picbtns1->cmdAdd);
    pick(0, 0, QStringLiteral("Ванна"));
    // The found patient's voucher is social, so the pick brings every other day although the bath
    // itself says kAny. This shows that the type was read from the found patient's row.
    EXPECT_EQ(prescriptions().value(QStringLiteral("frequency")).toString().trimmed(), kEveryOtherDay);
    click(f.Picbtns1->cmdAdd);
    EXPECT_EQ(scalar("SELECT count(*) FROM patients_procedures WHERE patcode = ?", {found}).toInt(), 1);
    // One row from the setup and one just added. Together with the count above it, this shows that
    // nothing went to another patient.
    EXPECT_EQ(scalar("SELECT count(*) FROM patients_procedures").toInt(), 2);
    // The filter must outlast the save, since the next patient is again one that it matches.
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(f.txtName->text(), QStringLiteral("Петухов Олег"));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatientsTest, AnotherWorkstationChangingAndDeletingRowsUnderTheForm)
{
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    const qint64 massage = procedure(QStringLiteral("Массаж"));
    const qint64 pat = patient(QStringLiteral("Иванов Иван"), kCommercial, {{bath, 1, kAny}, {massage, 2, kAny}});
    patient(QStringLiteral("Петров Петр"));
    frmpatients &f = open();
    ASSERT_EQ(grid()->model()->rowCount(), 2);

    // The other workstation takes the bath away and adds a procedure to the register.
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM patients_procedures WHERE proccode = %1").arg(bath)));
    ASSERT_TRUE(
        support::run(*other, QStringLiteral("INSERT INTO procedures VALUES (99, 'Грязи', 'каждый день', 1, -1)")));
    // Going to the next patient and back makes the form read the prescriptions again; the deleted
    // bath must then be gone from the grid.
    click(f.Picbtns1->cmdNext);
    click(f.Picbtns1->cmdPrev);
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(shown(0, 0), QStringLiteral("Массаж"));

    // The new procedure is offered at once; the voucher type brings its frequency.
    click(f.Picbtns1->cmdEdit);
    // The pick replaces the massage in the one row left, so the patient ends up with procedure 99
    // alone.
    pick(0, 0, QStringLiteral("Грязи"));
    EXPECT_EQ(prescriptions().value(QStringLiteral("frequency")).toString().trimmed(), kEveryDay);
    // Meanwhile the other workstation renames the patient the form is editing.
    ASSERT_TRUE(
        support::run(*other, QStringLiteral("UPDATE patients SET name = 'Иванов И.' WHERE code = %1").arg(pat)));
    // The pick left the focus in the grid, so the name field needs it back, with its text
    // selected, for the typing to replace the old name.
    f.txtName->setFocus();
    f.txtName->selectAll();
    typeText(f.txtName, QStringLiteral("Иванов Илья"));
    // The save finds that the name in the database is no longer the one the form read, and asks.
    // The answer has to be prepared before the click that raises the question; Yes lets this
    // form's name win.
    prompts.script({framework::Answer::Yes});
    click(f.Picbtns1->cmdAdd);
    EXPECT_EQ(prompts.texts(),
        QStringList {QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?")});
    EXPECT_EQ(scalar("SELECT name FROM patients WHERE code = ?", {pat}).toString(), QStringLiteral("Иванов Илья"));
    // With one row left the joined text is "99" and converts to 99. Two codes joined by a comma
    // would not convert, and toInt() would give 0.
    EXPECT_EQ(scalar("SELECT group_concat(proccode) FROM patients_procedures WHERE patcode = ?", {pat}).toInt(), 99);
}

// Voucher dates that another program stored in a form that is no date-time: the form shows them empty,
// tells the user once per row and field, and saving an edit of the patient keeps them stored as they were.
TEST_F(PatientsTest, AVoucherDateAnotherProgramStoredAsNoDateIsToldOnceAndKeptThroughAnEdit)
{
    const qint64 ivanov = patient(QStringLiteral("Иванов Иван"));
    const qint64 petrov = patient(QStringLiteral("Петров Петр"));
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(
        *other, QStringLiteral("UPDATE patients SET endtime = '2012-03-31 2x:59:00' WHERE code = %1").arg(ivanov)));
    // Builds the whole expected message, with caption, buttons and icon, from the field's label
    // and the stored text. The messages are compared as complete values, so a change of wording in
    // the form has to be made here too.
    const auto told = [](const QString &caption, const QString &stored) {
        return support::Message {QStringLiteral("В поле «%1» таблицы patients записано «%2» — это не дата и время. "
                                                "Поле показано пустым; записанное останется, если поле не менять.")
                                     .arg(caption, stored),
            QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    };
    frmpatients &f = open();
    // The message is allowed to arrive through the event loop after the form has loaded, so
    // pending events are handled before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages(), std::vector {told(QStringLiteral("Конец путевки"), "2012-03-31 2x:59:00")});
    // An empty date field may still show its separators, so the check is that it has no digit in
    // it.
    EXPECT_FALSE(f.txtEndtime->text().contains(QRegularExpression(QStringLiteral("\\d"))));
    EXPECT_EQ(f.txtBegintime->text(), QStringLiteral("01.03.2012 00:00:00"));

    // The other program writes the next patient's voucher start while the form is open.
    ASSERT_TRUE(support::run(
        *other, QStringLiteral("UPDATE patients SET begintime = '20x2-03-01 00:00:00' WHERE code = %1").arg(petrov)));
    // Cleared so that the next check sees just what the move to the second patient brings.
    prompts.clear();
    click(f.Picbtns1->cmdNext);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages(), std::vector {told(QStringLiteral("Начало путевки"), "20x2-03-01 00:00:00")});
    prompts.clear();
    // Visits both patients again and ends on the first, whose name is edited below. Neither
    // unreadable date may be reported anew.
    click(f.Picbtns1->cmdPrev);
    click(f.Picbtns1->cmdNext);
    click(f.Picbtns1->cmdPrev);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.texts(), QStringList()) << "told once per row and field";

    // An edit of the name, saved: the stored text nobody here changed stays as it was.
    click(f.Picbtns1->cmdEdit);
    f.txtName->setFocus();
    f.txtName->selectAll();
    typeText(f.txtName, QStringLiteral("Иванов Илья"));
    click(f.Picbtns1->cmdAdd);
    QCoreApplication::processEvents();
    ASSERT_FALSE(f.Picbtns1->EditMode);
    EXPECT_EQ(prompts.texts(), QStringList());
    // Joining the two columns checks in one comparison that the name was changed and that the
    // unreadable end, stored in the same row, came through the save letter for letter.
    EXPECT_EQ(scalar("SELECT name || '|' || endtime FROM patients WHERE code = ?", {ivanov}).toString(),
        QStringLiteral("Иванов Илья|2012-03-31 2x:59:00"));
    EXPECT_EQ(scalar("SELECT begintime FROM patients WHERE code = ?", {petrov}).toString(), "20x2-03-01 00:00:00");
}

// A patient deleted with the toolbar takes the bookings after the working date, which nobody would come to;
// the earlier ones stay as the record of what was given, and the other patients' bookings are untouched.
TEST_F(PatientsTest, ADeletedPatientsBookingsAfterTheWorkingDateGoToo)
{
    // The working date must be set before the patient is deleted, as it decides which bookings go.
    clinic::globals().fromdate = QDate(2012, 3, 20);
    const qint64 bath = procedure(QStringLiteral("Ванна"));
    const qint64 gone = patient(QStringLiteral("Иванов Иван"), kCommercial, {{bath, 3, kAny}});
    const qint64 kept = patient(QStringLiteral("Петров Петр"));
    // The bookings lie on both sides of the limit, which is the end of the working day and not its
    // start. 19 March and 20 March 18:00 stay; 21 March 00:00, the first moment after the working
    // date, goes, as does 25 March 09:00. The booking of the other patient at 10:00 on that day
    // must stay.
    addRows(clinic::table::schedule,
        {{at(19, 9), bath, 1, gone, 30, true}, {at(20, 18), bath, 1, gone, 30, false},
            {at(21, 0), bath, 1, gone, 30, false}, {at(25, 9), bath, 1, gone, 30, false},
            {at(25, 10), bath, 1, kept, 30, false}});
    frmpatients &f = open();
    ASSERT_EQ(f.txtName->text(), QStringLiteral("Иванов Иван"));
    prompts.script({framework::Answer::Yes});
    click(f.Picbtns1->cmdDelete);
    EXPECT_EQ(prompts.texts(), QStringList {QStringLiteral("Вы хотите удалить эту запись?")});
    // After the deletion the form stands on the patient that followed.
    EXPECT_EQ(f.txtName->text(), QStringLiteral("Петров Петр"));
    EXPECT_EQ(scalar("SELECT count(*) FROM patients WHERE code = ?", {gone}).toInt(), 0);
    support::SqlRows q = support::run(*db, QStringLiteral("SELECT dt, patcode FROM schedule ORDER BY dt"));
    QStringList bookings;
    while (q.next())
        bookings << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    EXPECT_EQ(bookings,
        (QStringList {QStringLiteral("2012-03-19 09:00:00 %1").arg(gone),
            QStringLiteral("2012-03-20 18:00:00 %1").arg(gone), QStringLiteral("2012-03-25 10:00:00 %1").arg(kept)}));
    EXPECT_EQ(f.session().currentAlias(), clinic::table::patients);
    // The deletion works with a table of the later bookings, and its alias must be closed again
    // afterwards; otherwise it would stay in the form's session.
    EXPECT_EQ(f.session().aliases().filter(QStringLiteral("curlater")), QStringList {}) << "no table left behind";
}

// Executor "Петрова Анна" gives "Массаж" at 09:00 and 09:30 from 1 January 2012; the period is 5 to 11 March.
class PatientsWithBoardTest : public PatientsTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the rows and settings below build on what it
        // prepares.
        PatientsTest::SetUp();
        clinic::Globals &g = clinic::globals();
        g.statdate0 = QDate(2012, 3, 5);
        g.statdate1 = QDate(2012, 3, 11);
        // The globals are shared by the whole test program. Emptying this one lets a later check
        // prove that the load window itself filled it in.
        g.defaulttab.clear();
        // The form looks at this when it opens to decide whether the board button is shown, so a
        // test that wants it hidden has to change it before open().
        g.isgraph = true;
        exec = addRows(clinic::table::executors, {{QStringLiteral("Петрова Анна")}}).constFirst();
        massage = procedure(QStringLiteral("Массаж"), kAny, 2);
        addRows(clinic::table::executors_procedures, {{exec, massage}});
        addRows(clinic::table::graphics,
            {{exec, massage, QStringLiteral("09:00"), 30, QDate(2012, 1, 1)},
                {exec, massage, QStringLiteral("09:30"), 30, QDate(2012, 1, 1)}});
        // This patient is stored first and so is the one the form opens on. The tests move on to
        // the second, which shows that the windows follow the current patient and not simply the
        // first.
        patient(QStringLiteral("Иванов Иван"));
        pat = patient(QStringLiteral("Сидорова Мария"), kCommercial, {{massage, 10, kAny}});
    }
    QList<board::frmschedule *> boards() const { return windows<board::frmschedule>(); }
    qint64 exec = 0;
    qint64 massage = 0;
    qint64 pat = 0;
};

TEST_F(PatientsWithBoardTest, TheBoardOpensForTheCurrentPatientAndAClickBooksThem)
{
    frmpatients &f = open();
    ASSERT_TRUE(f.cmdSchedule->isVisibleTo(&f));
    click(f.Picbtns1->cmdNext);
    click(f.cmdSchedule);
    const QList<board::frmschedule *> opened = boards();
    ASSERT_EQ(opened.size(), 1);
    board::frmschedule *b = opened.constFirst();
    // The board gets the patient's code through Tag, and a click on a free place books whoever is
    // named there.
    EXPECT_EQ(b->Tag, QString::number(pat));
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Расписание процедур * Сидорова Мария"));
    EXPECT_EQ(f.session().currentAlias(), clinic::table::patients) << "the form's current table as it was";

    // Tuesday 6 March (column 2) at 09:30 (row 2).
    board::mysbcontmain *grid = b->setka(b->pgfexecproc()->activePage());
    ASSERT_NE(grid, nullptr);
    // The point is given in the board window's coordinates, so the offsets of the header, of the
    // page frame above its page and of the grid are added up before the position inside the grid.
    // If the board's layout constants change, this follows them except for the literal numbers.
    const QPoint point(board::Geometry::GridLeftInForm + grid->clientLeft() + 40 + 20,
        board::Geometry::HeaderHeight + b->pgfexecproc()->Height() - b->pgfexecproc()->PageHeight() + grid->clientTop()
            + 20 + 10);
    QWidget *target = b->childAt(point);
    ASSERT_NE(target, nullptr);
    // Makes sure that the click will land on a shape of the grid and not on a header or a gap,
    // where the lack of a booking would be hard to explain.
    ASSERT_EQ(target->objectName(), QStringLiteral("myshape"));
    // The event is sent to the shape itself, so the point must be converted from the board's
    // coordinates to the shape's own.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(b, point));
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(scalar("SELECT count(*) FROM schedule WHERE patcode = ? AND proccode = ? AND dt = ?",
                  {pat, massage, QStringLiteral("2012-03-06 09:30:00")})
                  .toInt(),
        1);
}

TEST_F(PatientsWithBoardTest, TheFourButtonsDoNothingWhileEditingAndWorkAgainAfterSaveOrRevert)
{
    frmpatients &f = open();
    click(f.Picbtns1->cmdNext);
    // An edit can end in two ways, and both have to bring the buttons back to work, so the whole
    // sequence runs once for each.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "after a save" : "after a revert");
        click(f.Picbtns1->cmdEdit);
        ASSERT_TRUE(f.Picbtns1->EditMode);
        for (QPushButton *b : {f.cmdSchedule, f.cmdPatientSchedule, f.cmdLoad, f.cmdDoctors}) {
            // The buttons look enabled during an edit; it is their handlers that decline. A test
            // for the disabled state would therefore not notice the rule.
            EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
            click(b);
        }
        EXPECT_EQ(dialogsShown, 0);
        EXPECT_TRUE(windows<framework::kurform>().isEmpty()) << "no board, doctors or bookings";
        click(save ? f.Picbtns1->cmdAdd : f.Picbtns1->cmdEdit);
        ASSERT_FALSE(f.Picbtns1->EditMode);

        expectDialog([](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Загруженность исполнителей"));
            d.close();
            return d.result();
        });
        click(f.cmdLoad);
        EXPECT_EQ(dialogsShown, 1);
        // Closing the load window leaves the executor's and the procedure's names, joined by a
        // space, as the tab to start from.
        EXPECT_EQ(clinic::globals().defaulttab, QStringLiteral("Петрова Анна Массаж"));
        click(f.cmdSchedule);
        EXPECT_EQ(boards().size(), 1);
        // Deleted at once, so that the next round's check for no open windows starts from none.
        qDeleteAll(boards());
        click(f.cmdDoctors);
        ASSERT_EQ(windows<forms::frmpatdoct>().size(), 1);
        closeWindow(windows<forms::frmpatdoct>().constFirst());
        click(f.cmdPatientSchedule);
        ASSERT_EQ(windows<forms::frmgrdprc>().size(), 1);
        closeWindow(windows<forms::frmgrdprc>().constFirst());
        // The second round counts its dialogs from zero again, as it first expects none while
        // editing.
        dialogsShown = 0;
    }
    EXPECT_TRUE(prompts.messages().empty());
}

// "Доктора" and "Расписание для пациента" open the views of the patient that the form shows, found under a
// filter, with what another workstation stored meanwhile; the patients form stays on its own table.
TEST_F(PatientsWithBoardTest, DoctorsAndBookingsOpenForTheFoundPatientAsStoredNow)
{
    const QList<qint64> doctors
        = addRows(clinic::table::doctors, {{QStringLiteral("Сидоров Семен")}, {QStringLiteral("Андреев Антон")}});
    // The setup does not keep this code, so it is looked up by name.
    const qint64 ivanov = scalar("SELECT code FROM patients WHERE name = 'Иванов Иван'").toLongLong();
    addRows(clinic::table::patients_doctors,
        {{ivanov, doctors.at(0), QDate(2012, 3, 1)}, {pat, doctors.at(1), QDate(2012, 3, 1)}});
    // The first patient is booked on the same day, half an hour earlier. If the bookings window
    // did not keep to one patient, this row would come first and the count would be three.
    addRows(clinic::table::schedule,
        {{at(6, 9, 30), massage, exec, pat, 30, false}, {at(6, 9, 0), massage, exec, ivanov, 30, false}});

    frmpatients &f = open();
    // Matches the beginning of the name, so of the two patients one is left. The list's check of
    // one row confirms it.
    expectSearch(QStringLiteral("name"), QStringLiteral("равно"), QStringLiteral("Сид"));
    expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), 1); });
    click(f.Picbtns1->cmdFind);
    ASSERT_EQ(f.txtName->text(), QStringLiteral("Сидорова Мария"));

    // The other workstation renames her, gives her another doctor instead of hers and a second booking.
    const auto other = otherWorkstation();
    // These changes are made after the form has read the patient. The windows opened below must
    // show the new name, the new doctor and the second booking, so they have to read the tables
    // themselves instead of taking over what the form holds.
    ASSERT_TRUE(
        support::run(*other, QStringLiteral("UPDATE patients SET name = 'Сидорова М.' WHERE code = %1").arg(pat)));
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM patients_doctors WHERE patcode = %1").arg(pat)));
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("INSERT INTO patients_doctors VALUES (%1, %2, '2012-03-05')").arg(pat).arg(doctors.at(0))));
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("INSERT INTO schedule VALUES ('2012-03-07 09:00:00', %1, %2, %3, 30, 0)")
            .arg(massage)
            .arg(exec)
            .arg(pat)));

    click(f.cmdDoctors);
    ASSERT_EQ(windows<forms::frmpatdoct>().size(), 1);
    forms::frmpatdoct *doctorsForm = windows<forms::frmpatdoct>().constFirst();
    EXPECT_EQ(doctorsForm->windowTitle(), QStringLiteral("Доктора для пациентов * Сидорова М."));
    EXPECT_EQ(doctorsForm->windowModality(), Qt::ApplicationModal);
    // Over the middle of the patients form, not in a corner of the screen.
    const QPoint middle = f.mapToGlobal(f.rect().center());
    // The distance between the two centres is measured as the sum of its horizontal and vertical
    // parts; up to 10 pixels are allowed for rounding and window frames.
    EXPECT_LE((doctorsForm->mapToGlobal(doctorsForm->rect().center()) - middle).manhattanLength(), 10);
    EXPECT_EQ(doctorsForm->Tag, QString::number(pat));
    EXPECT_EQ(doctorsForm->doctorRows().recordCount(), 1);
    EXPECT_EQ(doctorsForm->cboDoctor->currentText(), QStringLiteral("Сидоров Семен"));
    EXPECT_EQ(doctorsForm->txtDate->text(), QStringLiteral("05.03.2012"));
    EXPECT_EQ(f.session().currentAlias(), clinic::table::patients) << "the form's current table as it was";
    closeWindow(doctorsForm);

    click(f.cmdPatientSchedule);
    ASSERT_EQ(windows<forms::frmgrdprc>().size(), 1);
    forms::frmgrdprc *bookings = windows<forms::frmgrdprc>().constFirst();
    EXPECT_EQ(bookings->windowTitle(), QStringLiteral("Назначенные процедуры - пациент Сидорова М."));
    const QAbstractItemModel *m = bookings->grdSchedule->model();
    ASSERT_EQ(m->rowCount(), 2) << "her two bookings, not Иванов's";
    EXPECT_EQ(m->index(1, forms::frmgrdprc::viewColumn(0)).data().toString(), QStringLiteral("07.03.2012 09:00:00"));
    // The paid flag of her second booking ticked with the space bar, stored as the window closes.
    activate(bookings);
    // The space bar acts on the current cell, so the paid column of the second row is made current
    // first.
    bookings->grdSchedule->setCurrentIndex(m->index(1, forms::frmgrdprc::viewColumn(4)));
    QTest::keyClick(bookings->grdSchedule, Qt::Key_Space);
    closeWindow(bookings);
    EXPECT_EQ(
        scalar("SELECT money FROM schedule WHERE patcode = ? AND dt = ?", {pat, "2012-03-07 09:00:00"}).toInt(), 1);
    // The earlier booking must still be unpaid, which shows that the tick was stored in its own
    // row and not in both.
    EXPECT_EQ(
        scalar("SELECT money FROM schedule WHERE patcode = ? AND dt = ?", {pat, "2012-03-06 09:30:00"}).toInt(), 0);
    EXPECT_EQ(f.session().currentAlias(), clinic::table::patients);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatientsWithBoardTest, TheBoardButtonIsHiddenWhenAPairHadNoTimetableAsTheFormOpened)
{
    // Must precede open(), because the form decides about the button once, while it is opening.
    clinic::globals().isgraph = false;
    frmpatients &f = open();
    // isVisibleTo() asks whether the button would show if the form did, so the answer does not
    // depend on the state of the form's own window.
    EXPECT_FALSE(f.cmdSchedule->isVisibleTo(&f));
    for (QPushButton *b : {f.cmdPatientSchedule, f.cmdLoad, f.cmdDoctors})
        EXPECT_TRUE(b->isVisibleTo(&f)) << b->text().toStdString();
    // It stays as it was when the form opened.
    clinic::globals().isgraph = true;
    // Moving to another patient refreshes the form, and even then the button must not come back
    // although the setting is now true.
    click(f.Picbtns1->cmdNext);
    EXPECT_FALSE(f.cmdSchedule->isVisibleTo(&f));
}

TEST_F(PatientsWithBoardTest, ButtonsThatReadWhileAnotherProgramHoldsTheFileReportItFromTheirHandlers)
{
    frmpatients &f = open();
    // Done before the file is held, since the move has to read the prescriptions of the next
    // patient.
    click(f.Picbtns1->cmdNext);
    // Installs the application's own error handler, whose reports are checked here. The former one
    // is kept, because it has to be put back for the tests that follow.
    framework::ErrorHandler previous = framework::setErrorHandler(&framework::ErrLog);
    {
        support::OtherProgram backup(db->path());
        // An exclusive SQLite transaction, in a database with a rollback journal, keeps other
        // connections from reading too, so buttons that merely read are also affected.
        ASSERT_TRUE(backup.run("BEGIN EXCLUSIVE;"));
        // Each button is paired with the handler name its report must carry, so an error that
        // surfaced elsewhere would be noticed.
        expectEachReportsTheFileInUse({{f.cmdLoad, QStringLiteral("frmpatients.cmdLoad.Click")},
            {f.cmdSchedule, QStringLiteral("frmpatients.cmdSchedule.Click")}});
        EXPECT_EQ(dialogsShown, 0);
        EXPECT_TRUE(boards().isEmpty()) << "no board is left open";
        EXPECT_TRUE(backup.finish());
    }
    framework::setErrorHandler(std::move(previous));

    // The other program gone, the same buttons work.
    prompts.clear();
    // The load window opens normally now and has to be closed from a handler; earlier no dialog
    // was shown, as the reading failed before it.
    expectDialog([](QDialog &d) {
        d.close();
        return d.result();
    });
    click(f.cmdLoad);
    click(f.cmdSchedule);
    // One board, from the click just made; the failed attempt must not have left another behind.
    EXPECT_EQ(boards().size(), 1);
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
}

} // namespace
} // namespace formstest
