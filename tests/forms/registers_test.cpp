// The three reference registers: their controls and limits, add and save, and find through the search
// dialog and the read-only list.
#include "forms/frmdoct.h"
#include "forms/frmexec.h"
#include "forms/frmproc.h"
#include "forms/registerbtns.h"
#include "forms/registration.h"
#include "formsfixture.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"
#include "framework/searchclass.h"
#include "framework/searchform.h"
#include "support/rawsql.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>

namespace formstest {
namespace {

using forms::frmregister;

// Drives the three register forms with simulated clicks and keys, then checks the widgets, the
// form's own cursor and the stored rows against each other. The parameterized tests run once per
// RegisterCase, so what they check must hold for all three registers; the other tests take up
// behaviour of one form or of the form registry. Rows are added before open(), because the form
// shows its first record on loading. The answers for the search dialog and the list are set up
// before the click on cmdFind that brings them up. One button has two roles: cmdAdd starts a new
// record while viewing and saves while editing, and cmdEdit likewise starts editing or reverts.
struct RegisterCase
{
    // Serves as the argument of open(), the expected objectName and the suffix of the test name,
    // so it must be unique and hold only letters, digits or underscores, as GoogleTest requires.
    const char *form;
    QString table;
    QString caption;
    QString nameLabel;
    // The second visible header of the find list. It can differ from nameLabel: the doctors' form
    // says "Ф.И.О." where its list says "ФИО доктора".
    QString listHeader;
    // Counted in characters, not bytes; the limit test types Cyrillic letters.
    int nameLimit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RegisterCase. It makes a failure name the form.
void PrintTo(const RegisterCase &c, std::ostream *os)
{
    *os << c.form;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<RegisterCase> &registers()
{
    // The values follow the order of the fields. The procedures differ from the other two in their
    // shorter limit, 30 against 50, and in having the same text for label and list header.
    static const QList<RegisterCase> all = {
        {"frmdoct", clinic::table::doctors, QStringLiteral("Доктора"), QStringLiteral("Ф.И.О."),
            QStringLiteral("ФИО доктора"), 50},
        {"frmproc", clinic::table::procedures, QStringLiteral("Процедуры"), QStringLiteral("Название"),
            QStringLiteral("Название"), 30},
        {"frmexec", clinic::table::executors, QStringLiteral("Исполнители"), QStringLiteral("Ф.И.О."),
            QStringLiteral("ФИО исполнителя"), 50},
    };
    return all;
}

// Which of the navigation buttons a person can press.
struct Nav
{
    // Braced values follow this order: {false, false, true, true} is the first of several records,
    // {true, true, false, false} the last, and all false an empty table.
    bool top, prev, next, end;
    // EXPECT_EQ needs it to compare all four buttons at once; PrintTo then shows both sides.
    bool operator==(const Nav &) const = default;
};

void PrintTo(const Nav &n, std::ostream *os)
{
    *os << "top " << n.top << " prev " << n.prev << " next " << n.next << " end " << n.end;
}

// isEnabled gives the effective state, so a button inside a disabled parent counts as one that
// cannot be pressed.
Nav navOf(const frmregister &form)
{
    const framework::picbtns *b = form.Picbtns1;
    return {b->cmdTop->isEnabled(), b->cmdPrev->isEnabled(), b->cmdNext->isEnabled(), b->cmdEnd->isEnabled()};
}

// Collects the headers in the model's order. A column of zero width is left out like a hidden one,
// since a person sees neither.
QStringList visibleHeaders(const framework::RecordGrid *grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (!grid->isColumnHidden(c) && grid->columnWidth(c) > 0)
            out << grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    return out;
}

// The fixture keeps no form itself. Each test owns the one it opened, which is therefore destroyed
// at the end of the test body, before TearDown runs.
class RegistersTest : public FormsTest
{
protected:
    // Makes the form by name, loads it and activates it, in that order. Any name but the first two
    // gives frmexec. The result has the base type, so a test that needs the procedure's own
    // widgets must cast it, and only after opening "frmproc".
    std::unique_ptr<frmregister> open(const QString &formName)
    {
        framework::FormRegistry registry;
        forms::registerForms(registry);
        std::unique_ptr<frmregister> form;
        if (formName == QLatin1String("frmdoct"))
            form = std::make_unique<forms::frmdoct>();
        else if (formName == QLatin1String("frmproc"))
            form = std::make_unique<forms::frmproc>();
        else
            form = std::make_unique<forms::frmexec>();
        // The unique_ptr owns the form; if closing deleted it as well, it would be destroyed
        // twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        // Qt gives keyboard focus to a widget only in an active window, and several tests check
        // hasFocus.
        activate(form.get());
        return form;
    }

    QString shownName(const frmregister &form) const { return form.txtName->text(); }
};

class EachRegisterTest : public RegistersTest, public ::testing::WithParamInterface<RegisterCase>
{
};

TEST_P(EachRegisterTest, ShowsItsCaptionAndLabelsWithTheCodeBoxAlwaysDisabled)
{
    const RegisterCase &c = GetParam();
    // A name alone is enough for all three tables, though procedures also take a frequency, a
    // number of people and nomoney.
    addRows(c.table, {{QStringLiteral("Первый")}});
    auto form = open(QString::fromLatin1(c.form));
    EXPECT_EQ(form->objectName(), QString::fromLatin1(c.form));
    EXPECT_EQ(form->windowTitle(), c.caption);
    EXPECT_EQ(form->lblCode->text(), QStringLiteral("Код"));
    EXPECT_EQ(form->lblName->text(), c.nameLabel);
    EXPECT_TRUE(form->Picbtns1->usercontrolmode);
    EXPECT_EQ(form->txtName->text(), QStringLiteral("Первый"));
    EXPECT_FALSE(form->txtCode->text().isEmpty());

    // Viewing: the name read-only; editing: writable; the code disabled throughout.
    EXPECT_FALSE(form->txtCode->isEnabled());
    EXPECT_TRUE(form->txtName->isReadOnly());
    click(form->Picbtns1->cmdEdit);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    EXPECT_FALSE(form->txtCode->isEnabled());
    EXPECT_FALSE(form->txtName->isReadOnly());
    click(form->Picbtns1->cmdEdit); // revert
    EXPECT_FALSE(form->Picbtns1->EditMode);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_P(EachRegisterTest, TheNameBoxRefusesTheCharacterPastTheLimit)
{
    const RegisterCase &c = GetParam();
    auto form = open(QString::fromLatin1(c.form));
    click(form->Picbtns1->cmdAdd);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    ASSERT_TRUE(form->txtName->hasFocus());
    // One letter more than fits: 51 for doctors and executors, 31 for procedures. The last one
    // must be dropped.
    const QString typed = QString(c.nameLimit + 1, QChar(u'ж'));
    typeText(form->txtName, typed);
    EXPECT_EQ(form->txtName->text(), typed.left(c.nameLimit));
    store::Cursor &table = form->session().cursor(c.table);
    // The cursor already holds the cut text before any save, so the box writes through as it is
    // typed into. Trimming keeps any padding out of the comparison.
    EXPECT_EQ(table.value(QStringLiteral("name")).toString().trimmed(), typed.left(c.nameLimit));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_P(EachRegisterTest, FindOnAnEmptyTableShowsAnEmptyListAndLeavesTheFormAsItWas)
{
    const RegisterCase &c = GetParam();
    auto form = open(QString::fromLatin1(c.form));
    expectSearch();
    expectList([&](framework::ListWindow &list) {
        EXPECT_EQ(list.grid()->model()->rowCount(), 0);
        EXPECT_EQ(visibleHeaders(list.grid()), (QStringList {QStringLiteral("Код"), c.listHeader}));
    });
    click(form->Picbtns1->cmdFind);
    // The search and the list must both have appeared, even with nothing to find. The checks on
    // the list sit in its callback and would be passed over silently if it never opened.
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_EQ(navOf(*form), (Nav {false, false, false, false}));
    EXPECT_FALSE(form->Picbtns1->cmdEdit->isEnabled());
    EXPECT_FALSE(form->Picbtns1->cmdDelete->isEnabled());
    EXPECT_TRUE(form->Picbtns1->cmdAdd->isEnabled());
    EXPECT_FALSE(form->Picbtns1->EditMode);
    EXPECT_TRUE(form->txtName->text().isEmpty());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_P(EachRegisterTest, TheRowChosenInTheListBecomesCurrentWithTheNavigationAtItsPlace)
{
    const RegisterCase &c = GetParam();
    addRows(c.table, {{QStringLiteral("Первый")}, {QStringLiteral("Второй")}, {QStringLiteral("Третий")}});
    auto form = open(QString::fromLatin1(c.form));
    EXPECT_EQ(navOf(*form), (Nav {false, false, true, true}));

    // row counts from 0 in the list; nav is the state expected once that row is current.
    struct Pick
    {
        int row;
        QString name;
        Nav nav;
    };
    // The picks go last, middle, first, so each one has to move the form away from the record left
    // by the one before; the form itself opens on the first.
    for (const Pick &p : {Pick {2, QStringLiteral("Третий"), {true, true, false, false}},
             Pick {1, QStringLiteral("Второй"), {true, true, true, true}},
             Pick {0, QStringLiteral("Первый"), {false, false, true, true}}}) {
        SCOPED_TRACE(p.name.toStdString());
        expectSearch();
        expectList(
            [&](framework::ListWindow &list) {
                EXPECT_EQ(list.grid()->model()->rowCount(), 3);
                EXPECT_EQ(visibleHeaders(list.grid()), (QStringList {QStringLiteral("Код"), c.listHeader}));
                // Read-only: typing into a cell changes nothing.
                EXPECT_EQ(list.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
            },
            p.row);
        click(form->Picbtns1->cmdFind);
        EXPECT_EQ(shownName(*form), p.name);
        EXPECT_EQ(navOf(*form), p.nav);
        EXPECT_FALSE(form->Picbtns1->lstarttop);
    }
}

// Names each instance after its form, ending in "/frmdoct" for example, so one register can be run
// through a filter.
INSTANTIATE_TEST_SUITE_P(Registers, EachRegisterTest, ::testing::ValuesIn(registers()),
    [](const ::testing::TestParamInfo<RegisterCase> &info) { return std::string(info.param.form); });

TEST_F(RegistersTest, FindLeavesAFilterThatTheListAndTheNavigationKeep)
{
    addRows(clinic::table::doctors,
        {{QStringLiteral("Иванов И.И.")}, {QStringLiteral("Петров П.П.")}, {QStringLiteral("Иванова А.А.")},
            {QStringLiteral("Сидоров С.С.")}});
    auto form = open(QStringLiteral("frmdoct"));
    // The lower-case "иван" finds both "Иванов И.И." and "Иванова А.А.": the search ignores case
    // in Cyrillic too, and does not need the whole name.
    expectSearch(QStringLiteral("name"), QStringLiteral("равно"), QStringLiteral("иван"));
    expectList(
        [](framework::ListWindow &list) {
            framework::RecordGrid *grid = list.grid();
            // Stops only this callback, not the test, but that is enough to keep the lines below
            // from reading rows that are not there.
            ASSERT_EQ(grid->model()->rowCount(), 2);
            // The code is the first visible column and the name comes right after it.
            const int nameColumn = firstVisibleColumn(grid) + 1;
            EXPECT_EQ(grid->model()->index(0, nameColumn).data().toString().trimmed(), QStringLiteral("Иванов И.И."));
            EXPECT_EQ(grid->model()->index(1, nameColumn).data().toString().trimmed(), QStringLiteral("Иванова А.А."));
        },
        1);
    click(form->Picbtns1->cmdFind);
    EXPECT_EQ(shownName(*form), QStringLiteral("Иванова А.А."));
    // "Сидоров С.С." comes later in the table, yet next and end are off: the navigation counts
    // only the two rows of the filter.
    EXPECT_EQ(navOf(*form), (Nav {true, true, false, false}));

    click(form->Picbtns1->cmdPrev);
    EXPECT_EQ(shownName(*form), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(navOf(*form), (Nav {false, false, true, true}));
    click(form->Picbtns1->cmdEnd);
    EXPECT_EQ(shownName(*form), QStringLiteral("Иванова А.А."));
    // Still two after moving back and to the end, so moving has not dropped the filter.
    EXPECT_EQ(form->session().cursor(clinic::table::doctors).recordCount(), 2);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(RegistersTest, ANewProcedureShowsItsDefaultsAtOnceAndTheNameBoxHasTheFocus)
{
    auto form = open(QStringLiteral("frmproc"));
    auto *proc = static_cast<forms::frmproc *>(form.get());
    // Added from the keyboard: the focus is on the button, and goes to the name box.
    form->Picbtns1->cmdAdd->setFocus(Qt::TabFocusReason);
    // Space presses the focused button. Unlike a mouse click, this starts with the focus on
    // cmdAdd, so the check below shows that it was moved.
    QTest::keyClick(form->Picbtns1->cmdAdd, Qt::Key_Space);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    EXPECT_TRUE(form->Picbtns1->AddMode);
    EXPECT_EQ(proc->spnPeoples->value(), 1);
    EXPECT_EQ(proc->cboFrequency->currentText(), QStringLiteral("неважно"));
    EXPECT_EQ(proc->spnNomoney->value(), -1);
    EXPECT_TRUE(proc->txtName->text().isEmpty());
    EXPECT_FALSE(proc->txtCode->text().isEmpty()); // the code the table gave it
    EXPECT_TRUE(proc->txtName->hasFocus());

    // The defaults must be in the record itself, not just in the widgets, or a save without
    // touching them would store something else.
    store::Cursor &table = form->session().cursor(clinic::table::procedures);
    EXPECT_EQ(table.value(QStringLiteral("peoples")).toInt(), 1);
    EXPECT_EQ(table.value(QStringLiteral("frequency")).toString().trimmed(), QStringLiteral("неважно"));
    EXPECT_EQ(table.value(QStringLiteral("nomoney")).toInt(), -1);

    // Saved as shown.
    typeText(proc->txtName, QStringLiteral("Массаж"));
    click(form->Picbtns1->cmdAdd);
    EXPECT_FALSE(form->Picbtns1->EditMode);
    // A separate session on the same database reads what was stored, not what the form's own
    // cursor holds.
    store::DataSession other(*db);
    store::Cursor &stored = other.open(clinic::table::procedures);
    ASSERT_EQ(stored.recordCount(), 1);
    stored.goTop();
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString().trimmed(), QStringLiteral("Массаж"));
    EXPECT_EQ(stored.value(QStringLiteral("peoples")).toInt(), 1);
    EXPECT_EQ(stored.value(QStringLiteral("frequency")).toString().trimmed(), QStringLiteral("неважно"));
    EXPECT_EQ(stored.value(QStringLiteral("nomoney")).toInt(), -1);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(RegistersTest, ANewDoctorShowsAnEmptyNameAndItsCode)
{
    addRows(clinic::table::doctors, {{QStringLiteral("Иванов И.И.")}});
    auto form = open(QStringLiteral("frmdoct"));
    const QString firstCode = form->txtCode->text();
    click(form->Picbtns1->cmdAdd);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    EXPECT_TRUE(form->txtName->text().isEmpty());
    EXPECT_FALSE(form->txtCode->text().isEmpty());
    // The new record has a code of its own before it is saved, not the one left over from the
    // doctor shown before.
    EXPECT_NE(form->txtCode->text(), firstCode);
    EXPECT_EQ(
        form->txtCode->text(), form->session().cursor(clinic::table::doctors).value(QStringLiteral("code")).toString());
}

TEST_F(RegistersTest, SavingDoesNotMoveTheFocus)
{
    auto form = open(QStringLiteral("frmdoct"));
    click(form->Picbtns1->cmdAdd);
    ASSERT_TRUE(form->txtName->hasFocus());
    typeText(form->txtName, QStringLiteral("Петров"));
    // The person goes to the save button with the keyboard and presses it.
    form->Picbtns1->cmdAdd->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form->Picbtns1->cmdAdd, Qt::Key_Space);
    EXPECT_FALSE(form->Picbtns1->EditMode);
    // The same button moves the focus to the name box when it starts a new record, but must leave
    // it alone when it saves.
    EXPECT_TRUE(form->Picbtns1->cmdAdd->hasFocus());
    EXPECT_FALSE(form->txtName->hasFocus());
    EXPECT_EQ(form->txtName->text(), QStringLiteral("Петров"));
}

TEST_F(RegistersTest, TheFrequencyListOffersItsThreeChoicesInOrderAndOnlyWhileEditing)
{
    // Every value differs from the defaults of a new procedure ("неважно", 1, -1), so what the
    // form shows can only have come from this row.
    addRows(clinic::table::procedures, {{QStringLiteral("Душ"), QStringLiteral("через день"), 2, 0}});
    auto form = open(QStringLiteral("frmproc"));
    auto *proc = static_cast<forms::frmproc *>(form.get());
    QStringList items;
    for (int i = 0; i < proc->cboFrequency->count(); ++i)
        items << proc->cboFrequency->itemText(i);
    EXPECT_EQ(
        items, (QStringList {QStringLiteral("каждый день"), QStringLiteral("через день"), QStringLiteral("неважно")}));
    EXPECT_FALSE(proc->cboFrequency->isEditable());
    EXPECT_EQ(proc->cboFrequency->currentText(), QStringLiteral("через день"));
    EXPECT_EQ(proc->spnPeoples->value(), 2);
    EXPECT_EQ(proc->spnNomoney->value(), 0);
    for (QWidget *w : {static_cast<QWidget *>(proc->cboFrequency), static_cast<QWidget *>(proc->spnPeoples),
             static_cast<QWidget *>(proc->spnNomoney)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    click(form->Picbtns1->cmdEdit);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    EXPECT_TRUE(proc->cboFrequency->isEnabled());
    proc->cboFrequency->setFocus();
    // Up goes from "через день", the second choice, to "каждый день", the first. The cursor must
    // have it at once, with no Return and no change of focus.
    QTest::keyClick(proc->cboFrequency, Qt::Key_Up);
    EXPECT_EQ(form->session().cursor(clinic::table::procedures).value(QStringLiteral("frequency")).toString().trimmed(),
        QStringLiteral("каждый день"));

    QStringList labels;
    for (QLabel *l : form->findChildren<QLabel *>())
        labels << l->text();
    for (const QString &label : {QStringLiteral("Количество людей"), QStringLiteral("Частота приема"),
             QStringLiteral("Количество бесплатных (-1-все бесплатно)"), QStringLiteral("Название")})
        EXPECT_TRUE(labels.contains(label)) << label.toStdString();
}

TEST_F(RegistersTest, SpinnersRefuseValuesOutOfRangeTypedOrByArrowsAndMinusOneIsAFreeNomoney)
{
    auto form = open(QStringLiteral("frmproc"));
    auto *proc = static_cast<forms::frmproc *>(form.get());
    click(form->Picbtns1->cmdAdd);
    store::Cursor &table = form->session().cursor(clinic::table::procedures);

    struct Case
    {
        QSpinBox *box;
        QString field;
        int minimum;
        int maximum;
    };
    for (const Case &c : {Case {proc->spnPeoples, QStringLiteral("peoples"), 1, 20},
             Case {proc->spnNomoney, QStringLiteral("nomoney"), -1, 20}}) {
        SCOPED_TRACE(c.field.toStdString());
        // Selecting everything first makes the typed text replace the old value instead of adding
        // to it; Return then commits it.
        auto type = [&](const QString &text) {
            c.box->setFocus();
            c.box->selectAll();
            QTest::keyClicks(c.box, text);
            QTest::keyClick(c.box, Qt::Key_Return);
        };
        // "2" is within the range, but "21" would pass the maximum of 20, so the box keeps the 2.
        type(QStringLiteral("21"));
        EXPECT_EQ(c.box->value(), 2); // the second digit refused
        type(QStringLiteral("20"));
        EXPECT_EQ(table.value(c.field).toInt(), 20);
        // At the maximum the arrow must neither go on to 21 nor wrap round to the minimum.
        QTest::keyClick(c.box, Qt::Key_Up);
        EXPECT_EQ(c.box->value(), 20);
        EXPECT_EQ(table.value(c.field).toInt(), 20);
        type(QString::number(c.minimum));
        EXPECT_EQ(table.value(c.field).toInt(), c.minimum);
        QTest::keyClick(c.box, Qt::Key_Down);
        EXPECT_EQ(c.box->value(), c.minimum);
        EXPECT_EQ(table.value(c.field).toInt(), c.minimum);
        // Types 0 for peoples and -2 for nomoney. Both the box and the record must stay at the
        // minimum set just before.
        type(QString::number(c.minimum - 1));
        EXPECT_EQ(c.box->value(), c.minimum);
        EXPECT_EQ(table.value(c.field).toInt(), c.minimum);
    }
    // The loop ends with nomoney at its minimum, which is a value the record accepts and not an
    // empty mark.
    EXPECT_EQ(table.value(QStringLiteral("nomoney")).toInt(), -1);
}

TEST_F(RegistersTest, ThePadsFormsAreKnownToTheRegistryAndOpenUnderTheirNames)
{
    framework::FormRegistry registry;
    forms::registerForms(registry);
    // frminput is not one of the registers but must be known to the registry as well.
    for (const char *name : {"frmdoct", "frmproc", "frmexec", "frminput"}) {
        SCOPED_TRACE(name);
        const QString formName = QString::fromLatin1(name);
        ASSERT_TRUE(registry.has(formName));
        EXPECT_FALSE(framework::isFormOpen(formName));
        // This form comes from the registry, not from the fixture's open(), so it still deletes
        // itself on closing. The QPointer turns null when that happens, where a plain pointer
        // would dangle.
        QPointer<framework::kurform> form = registry.open(formName);
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(framework::isFormOpen(formName));
        form->close();
        // Closing only posts the deletion. No event loop is running here to carry it out, so the
        // event is sent by hand before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
        EXPECT_FALSE(framework::isFormOpen(formName));
    }
}

// Another workstation under an open register.
TEST_F(RegistersTest, TheLastRecordButtonAfterAnotherWorkstationDeletedTheLastDoctor)
{
    addRows(clinic::table::doctors,
        {{QStringLiteral("Иванов И.И.")}, {QStringLiteral("Петров П.П.")}, {QStringLiteral("Сидоров С.С.")}});
    auto form = open(QStringLiteral("frmdoct"));
    const auto other = otherWorkstation();
    // The form has already loaded three doctors, and the one removed is the very record that
    // cmdEnd would go to.
    support::run(*other, QStringLiteral("DELETE FROM doctors WHERE name = 'Сидоров С.С.'"));
    click(form->Picbtns1->cmdEnd);
    EXPECT_EQ(shownName(*form), QStringLiteral("Петров П.П."));
    // The form's cursor has dropped the deleted row too, going from three to two, and not merely
    // stepped past it.
    EXPECT_EQ(form->session().cursor(clinic::table::doctors).recordCount(), 2);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(RegistersTest, ANameTypedOutOfTheFilterIsKeptWholeAndSavedAsTyped)
{
    addRows(clinic::table::doctors,
        {{QStringLiteral("Абрамов А.А.")}, {QStringLiteral("Петров П.П.")}, {QStringLiteral("Алексеев А.А.")}});
    auto form = open(QStringLiteral("frmdoct"));
    expectSearch(QStringLiteral("name"), QStringLiteral("равно"), QStringLiteral("А"));
    // The filter "А" keeps Абрамов and Алексеев and leaves out Петров.
    expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), 2); });
    click(form->Picbtns1->cmdFind);
    click(form->Picbtns1->cmdEnd);
    ASSERT_EQ(shownName(*form), QStringLiteral("Алексеев А.А."));
    const QString code = form->txtCode->text();
    click(form->Picbtns1->cmdEdit);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    form->txtName->setFocus();
    form->txtName->selectAll();
    // The first letter typed already takes the name out of the filter "А". The record must stay
    // current all the same, or the rest of the letters would be lost or go to another doctor.
    typeText(form->txtName, QStringLiteral("Яковлев Яков"));
    EXPECT_EQ(form->txtName->text(), QStringLiteral("Яковлев Яков"));
    // The same code as before typing shows that the form is still on the same doctor.
    EXPECT_EQ(form->txtCode->text(), code);
    click(form->Picbtns1->cmdAdd); // save
    EXPECT_FALSE(form->Picbtns1->EditMode);
    EXPECT_TRUE(prompts.messages().empty()) << prompts.messages().size();
    // Looked up by code, because the name is what has changed. The result is compared without
    // trimming, so the stored text must match exactly.
    support::SqlRows stored = db.run(QStringLiteral("SELECT name FROM doctors WHERE code = ") + code);
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString(), QStringLiteral("Яковлев Яков"));
}

} // namespace
} // namespace formstest
