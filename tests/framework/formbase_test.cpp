// The form base and the bindings: private sets of open tables, buffering at load, bound controls, the grid
// over a cursor and the list window.
#include "formfixture.h"
#include "framework/cursortablemodel.h"
#include "framework/listwindow.h"
#include "support/rawsql.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

using fixture::TestForm;
using fixture::typeText;
using support::ScriptedPrompter;

namespace {

// Adds nothing of its own: helpers such as open, storeOwners, owners and scalar, and the database
// in db, come from the base fixture, so a change there reaches each test below.
class FormBaseTest : public fixture::FormTest
{
};

TEST_F(FormBaseTest, CaptionIsFormUnlessSet)
{
    // The constructor's argument becomes the object name alone; the caption keeps its default
    // because nothing sets it here.
    framework::kurform plain("frmplain");
    EXPECT_EQ(plain.Caption(), "Form");
    EXPECT_EQ(plain.objectName(), "frmplain");
}

TEST_F(FormBaseTest, ChangeInOneFormIsUnseenByAnotherUntilCommitted)
{
    storeOwners({"Аа"});
    TestForm &first = open();
    // This form is made by hand rather than through open(), so the test itself must call load()
    // and delete it at the end.
    QPointer<TestForm> second = new TestForm(false);
    second->load();
    first.Picbtns1->cmdEdit->click();
    first.txtName->selectAll();
    typeText(first.txtName, "Жж");
    EXPECT_EQ(first.session().cursor("owners").value("name").toString().trimmed(), "Жж");
    // The first form's typed text sits only in its own session's buffer, so even a fresh read of
    // the table here must still give the old name.
    second->session().cursor("owners").refresh();
    EXPECT_EQ(second->txtName->text(), "Аа");
    first.Picbtns1->cmdAdd->click();
    // No refresh is asked for after the save: moving the pointer to the top is enough for the
    // second form to show the committed name.
    second->session().cursor("owners").goTop();
    EXPECT_EQ(second->txtName->text(), "Жж");
    delete second.data();
}

TEST_F(FormBaseTest, TablesOpenAtLoadAreBufferedLaterOnesAreNot)
{
    storeOwners({"Аа", "Бб"});
    TestForm &f = open(true);
    EXPECT_EQ(f.session().cursor("owners").buffering(), store::Buffering::OptimisticTable);
    EXPECT_EQ(f.session().cursor("pets").buffering(), store::Buffering::OptimisticTable);
    // The query is opened after load has run, so it stays unbuffered beside the two tables that
    // were open at load.
    EXPECT_EQ(f.session().query("curx", "SELECT 1 AS one").buffering(), store::Buffering::None);
    // A row deleted in the form's buffer takes part in nothing: not in the count, the rows or the walk.
    store::Cursor &c = owners();
    c.goTop();
    c.deleteCurrent();
    c.goTop();
    EXPECT_EQ(currentName(), "Бб");
    EXPECT_EQ(c.recordCount(), 1);
    ASSERT_EQ(c.visibleRows().size(), 1);
    EXPECT_EQ(c.visibleRows().first().at(c.fieldIndex("name")).toString().trimmed(), "Бб");
    c.skip(1);
    EXPECT_TRUE(c.eof());
    // Nor after the table is read again while the deletion waits for its commit.
    c.refresh();
    c.goTop();
    EXPECT_EQ(c.recordCount(), 1);
    EXPECT_EQ(currentName(), "Бб");
}

TEST_F(FormBaseTest, BoundControlsFollowThePointerAndWriteTheBuffer)
{
    storeOwners({"Аа", "Бб"});
    ScriptedPrompter prompts;
    TestForm &f = open();
    EXPECT_EQ(f.txtName->text(), "Аа");
    EXPECT_EQ(f.txtName->maxLength(), 20);
    // The spinner and the drop-down list are bound to the same field, qty: the first row's 1 shows
    // as a number in one and as its name in the other, and both must follow the pointer.
    EXPECT_EQ(f.spnQty->value(), 1);
    EXPECT_EQ(f.cboQty->currentText(), "один");
    QTest::mouseClick(f.Picbtns1->cmdNext, Qt::LeftButton);
    EXPECT_EQ(f.txtName->text(), "Бб");
    EXPECT_EQ(f.cboQty->currentText(), "два");

    QTest::mouseClick(f.Picbtns1->cmdEdit, Qt::LeftButton);
    store::Cursor &c = owners();
    // The spinner's range holds for typing and for the arrows.
    f.spnQty->selectAll();
    QTest::keyClicks(f.spnQty, "150");
    // The check is an upper bound, not an exact value, so it holds whether the third digit is
    // refused or the number is cut to the limit.
    EXPECT_LE(f.spnQty->value(), 99);
    f.spnQty->setValue(99);
    // At the top of the range the arrow must neither pass 99 nor wrap round; reading the cursor
    // also proves that the spinner wrote its value to the buffer.
    QTest::keyClick(f.spnQty, Qt::Key_Up);
    EXPECT_EQ(c.value("qty").toInt(), 99);
    // The drop-down list stores the chosen name's code.
    f.cboQty->setCurrentIndex(0);
    // Setting the index from code does not raise activated, which Qt keeps for a choice by the
    // user, so the test emits it. The field then goes from the spinner's 99 to 1.
    emit f.cboQty->activated(0);
    EXPECT_EQ(c.value("qty").toInt(), 1);
    // The click is aimed at the indicator on the left edge; the middle of a wide check box can lie
    // outside the area that takes clicks.
    QTest::mouseClick(f.chkActive, Qt::LeftButton, {}, QPoint(8, f.chkActive->height() / 2));
    EXPECT_TRUE(c.value("active").toBool());
    EXPECT_EQ(c.fieldState(c.fieldIndex("active")), store::FieldState::Changed);
    EXPECT_TRUE(prompts.messages().empty());
}

// A date box is typed into as a person would and then left, by another box or by the save button (which
// takes no focus): emptied it writes the empty date, a whole date is written, anything else is refused.
TEST_F(FormBaseTest, DateBoxIsWrittenWhenLeft)
{
    const QString refused = QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ.");
    struct Case
    {
        const char *name;
        const char *typed; // into the emptied box
        bool leftBySave;
        QString stored; // "NULL" for the empty date
        QString shown;
        QStringList messages;
    };
    // Digits are typed as day, month, year: 03041999 is 3 April 1999, stored as 1999-04-03.
    // 31022020 has all its digits but February has no 31st, so the box goes back to 2001-05-06,
    // just as it does for half a date.
    const QList<Case> cases {
        {"emptied, left for another box", "", false, "NULL", "..", {}},
        {"emptied, left by the save", "", true, "NULL", "..", {}},
        {"a whole date", "03041999", true, "1999-04-03", "03.04.1999", {}},
        {"half a date", "0304", false, "2001-05-06", "06.05.2001", {refused}},
        {"no such day", "31022020", false, "2001-05-06", "06.05.2001", {refused}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        storeOwners({"Аа"});
        // The date is written before the form opens, so the form loads it, and binding the box is
        // enough to show it as 06.05.2001.
        support::run(*db, "UPDATE owners SET born = '2001-05-06'");
        ScriptedPrompter prompts;
        TestForm &f = open();
        auto *born = new QLineEdit(&f);
        framework::FieldBinding::text(born, owners(), "born");
        f.layout()->addWidget(born);
        born->show();
        EXPECT_EQ(born->text(), "06.05.2001");
        QTest::mouseClick(f.Picbtns1->cmdEdit, Qt::LeftButton);
        // Qt gives keyboard focus only within the active window; without this the box would never
        // gain focus, and so could not be left.
        QApplication::setActiveWindow(&f);
        born->setFocus();
        ASSERT_TRUE(born->hasFocus());
        born->selectAll();
        QTest::keyClick(born, Qt::Key_Delete);
        QTest::keyClicks(born, c.typed);
        if (!c.leftBySave)
            f.txtName->setFocus();
        // Each case ends with a save. Where the focus was not moved first, the box still holds it
        // here, so the save has to take the typed text itself.
        QTest::mouseClick(f.Picbtns1->cmdAdd, Qt::LeftButton);
        EXPECT_FALSE(f.Picbtns1->EditMode);
        const QVariant stored = scalar("SELECT born FROM owners");
        // A null value turns into an empty string, so it is named separately to tell a stored NULL
        // from stored empty text.
        EXPECT_EQ(stored.isNull() ? QString("NULL") : stored.toString(), c.stored);
        EXPECT_EQ(born->text(), c.shown);
        EXPECT_EQ(prompts.texts(), c.messages);
    }
}

// A letter typed or pasted over the whole date is refused with the box's message; the box keeps its date
// and the save stores it.
TEST_F(FormBaseTest, DateBoxRefusesLettersAndKeepsItsDate)
{
    for (const char *typed : {"ж", "x", ""}) {
        SCOPED_TRACE(*typed ? typed : "pasted");
        reset();
        storeOwners({"Аа"});
        support::run(*db, "UPDATE owners SET born = '2001-05-06'");
        ScriptedPrompter prompts;
        TestForm &f = open();
        auto *born = new QLineEdit(&f);
        framework::FieldBinding::text(born, owners(), "born");
        f.layout()->addWidget(born);
        born->show();
        QTest::mouseClick(f.Picbtns1->cmdEdit, Qt::LeftButton);
        QApplication::setActiveWindow(&f);
        born->setFocus();
        born->selectAll();
        if (*typed) {
            typeText(born, QString::fromUtf8(typed));
        } else {
            // One round pastes a whole word, since pasted text arrives at once and not key by key.
            QGuiApplication::clipboard()->setText(QStringLiteral("вчера"));
            QTest::keyClick(born, Qt::Key_V, Qt::ControlModifier);
        }
        // The message is expected at the input itself, before the box is left.
        EXPECT_EQ(prompts.texts(), QStringList {"Неверная дата. Введите ее как ДД.ММ.ГГГГ."});
        EXPECT_EQ(born->text(), "06.05.2001");
        f.txtName->setFocus();
        QTest::mouseClick(f.Picbtns1->cmdAdd, Qt::LeftButton);
        EXPECT_FALSE(f.Picbtns1->EditMode);
        // quote() returns the value as an SQL literal, so the check covers its type as well as its
        // text.
        EXPECT_EQ(scalar("SELECT quote(born) FROM owners").toString(), "'2001-05-06'");
        // Leaving the box and saving must not repeat the message, as the box holds a whole date
        // again.
        EXPECT_EQ(prompts.texts().size(), 1);
    }
}

TEST_F(FormBaseTest, CheckBoxTakesNoClickWhileViewing)
{
    storeOwners({"Аа"});
    TestForm &f = open();
    // The same spot ticks the box in the editing test above; here cmdEdit was not pressed, so the
    // click must leave both the value and the buffer untouched.
    QTest::mouseClick(f.chkActive, Qt::LeftButton, {}, QPoint(8, f.chkActive->height() / 2));
    EXPECT_FALSE(owners().value("active").toBool());
    EXPECT_FALSE(owners().hasPendingChanges());
}

TEST_F(FormBaseTest, GridShowsTheChildRowsWithItsColumnRules)
{
    storeOwners({"Аа", "Бб"});
    // The first number is the owner's: the first owner has two pets and the second one, which
    // gives the row counts 2 and 1 below.
    storePets({{1, "Барсик", 4}, {1, "Толстый", 12}, {2, "Мурка", 3}});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    framework::CursorTableModel *m = f.grdPets->cursorModel();
    // The tester listens to the model's signals and aborts on an inconsistency, so the later
    // moves, marks and saves also check how the model announces its changes.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), "Толстый");
    // Column 3 colours by value: 12 is painted red, while 4 in the row above gets no background at
    // all.
    EXPECT_EQ(m->data(m->index(1, 3), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(m->data(m->index(0, 3), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(f.grdPets->isColumnHidden(1)); // the zero-width key column
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Кличка");
    f.grdPets->setHeaderShown(false);
    // isVisibleTo asks about the header relative to the grid, so the answer does not depend on
    // whether the form is on screen.
    EXPECT_FALSE(f.grdPets->horizontalHeader()->isVisibleTo(f.grdPets));

    QTest::mouseClick(f.Picbtns1->cmdNext, Qt::LeftButton);
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "Мурка");

    // A click on a row moves the child's pointer.
    QTest::mouseClick(f.Picbtns1->cmdTop, Qt::LeftButton);
    const QRect second = f.grdPets->visualRect(m->index(1, 2));
    QTest::mouseClick(f.grdPets->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(f.session().cursor("pets").value("pname").toString().trimmed(), "Толстый");

    // While editing, the delete mark marks the row deleted, shown ticked until the save, which commits it.
    QTest::mouseClick(f.Picbtns1->cmdEdit, Qt::LeftButton);
    // Unticking a row that is not marked changes nothing and is reported as refused.
    EXPECT_FALSE(m->setData(m->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->data(m->index(1, 2)).toString(), "Толстый");
    // The cursor already leaves the marked row out of its count, while the grid still shows both;
    // the two agree again after the save.
    EXPECT_EQ(f.session().cursor("pets").recordCount(), 1);
    QTest::mouseClick(f.Picbtns1->cmdAdd, Qt::LeftButton);
    EXPECT_EQ(m->rowCount(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM pets WHERE pname = 'Толстый'").toInt(), 0);
    // Three pets less the marked one: the other owner's pet must survive the commit.
    EXPECT_EQ(scalar("SELECT count(*) FROM pets").toInt(), 2);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(FormBaseTest, ListWindowLeavesTheChosenRowCurrent)
{
    storeOwners({"Аа", "Бб", "Вв"});
    store::DataSession s(*db);
    store::Cursor &c = s.query("curlist", "SELECT name, qty FROM owners ORDER BY name DESC");
    QString header;
    // The handler stands in for the user while browse runs the dialog, and its return value is the
    // dialog's result.
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto &list = dynamic_cast<framework::ListWindow &>(d);
        header = list.grid()->model()->headerData(1, Qt::Horizontal).toString();
        list.grid()->setFocus();
        // Names run in descending order, Вв, Бб, Аа, so one step down from the first row lands on
        // Бб, the row that must be current in the cursor afterwards.
        QTest::keyClick(list.grid(), Qt::Key_Down);
        QTest::keyClick(&d, Qt::Key_Return);
        return int(d.result());
    });
    EXPECT_TRUE(
        framework::ListWindow::browse(c, {{"name", "Имя", -1, false, {}}, {"qty", "Кол-во", -1, false, {}}}, "Список"));
    EXPECT_EQ(header, "Имя");
    EXPECT_EQ(c.value("name").toString().trimmed(), "Бб");
}

} // namespace
