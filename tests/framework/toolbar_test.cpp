// The record toolbar driven by clicks: enabling in each mode, navigation limits, add and revert, delete,
// saving with its failures and conflicts, adding through the grid, the key dialog and print.
#include "formfixture.h"
#include "framework/addkeyform.h"
#include "framework/addoptionform.h"
#include "framework/addoptionrunner.h"
#include "framework/cursortablemodel.h"
#include "framework/reportdefinition.h"
#include "framework/reportdesigner.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

using fixture::TestForm;
using fixture::typeText;
using framework::Answer;
using framework::Buttons;
using framework::Icon;
using support::Message;
using support::ScriptedPrompter;

namespace {

// These texts are compared whole with what the prompter recorded, so a changed wording in the
// toolbar has to be changed here too.
const QString attention = QStringLiteral("Внимание!");
const QString deleteQuestion = QStringLiteral("Вы хотите удалить эту запись?");
const QString conflictQuestion
    = QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?");

// The enabled state of the ten buttons, in the order top, prev, next, end, find, print, add, edit, delete, exit.
QString enabling(framework::picbtns &b)
{
    // One digit per button makes a whole state comparable at a glance. At the first of several
    // records it is 0011111111: top and previous are off, the rest on. While editing it is
    // 0000001100: just the add and edit buttons, which then save and undo.
    QString out;
    for (QToolButton *button :
        {b.cmdTop, b.cmdPrev, b.cmdNext, b.cmdEnd, b.cmdFind, b.cmdPrint, b.cmdAdd, b.cmdEdit, b.cmdDelete, b.cmdExit})
        out += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

class ToolbarTest : public fixture::FormTest
{
};

TEST_F(ToolbarTest, ButtonsCarryTheirTipsWithTheirKeysAndStatusTexts)
{
    open();
    framework::picbtns &b = bar();
    // The expected texts stand beside the buttons themselves, so the loop checks a tip, a status
    // text and an icon for each of the ten.
    const QList<std::tuple<QToolButton *, QString, QString>> expected {
        {b.cmdTop, "Первая запись (Alt+Home)", "Идти в начало таблицы"},
        {b.cmdPrev, "Пред. запись (Alt+PgUp)", "Идти к предыдущей записи"},
        {b.cmdNext, "След. запись (Alt+PgDown)", "Идти к следующей записи"},
        {b.cmdEnd, "Последняя запись (Alt+End)", "Идти в конец таблицы"},
        {b.cmdFind, "Найти записи (Ctrl+F)", "Поиск записей"},
        {b.cmdPrint, "Печать (Ctrl+P)", "Печать отчета"},
        {b.cmdAdd, "Добавить / сохранить запись (Ins, Ctrl+N, Ctrl+S)", "Добавить новую запись / Сохранить изменения"},
        {b.cmdEdit, "Изменить / отменить изменения (Ctrl+E, Esc)", "Изменить существующую запись / Отменить изменения"},
        {b.cmdDelete, "Удалить запись (Del)", "Удалить существующую запись"},
        {b.cmdExit, "Выход (Ctrl+F4, Ctrl+W)", "Выход из формы"},
    };
    for (const auto &[button, tip, status] : expected) {
        EXPECT_EQ(button->toolTip(), tip);
        EXPECT_EQ(button->statusTip(), status);
        // The buttons show a picture and no caption, which leaves the tip as the place where the
        // user learns the keys.
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    }
}

TEST_F(ToolbarTest, EnablingTableInViewingEditingAndAdding)
{
    // Three records give a first, a middle and a last one, each with its own pattern of navigation
    // buttons.
    storeOwners({"Аа", "Бб", "Вв"});
    TestForm &f = open(true);
    framework::picbtns &b = bar();

    // Viewing at the first record.
    EXPECT_EQ(enabling(b), "0011111111");
    // The picture's name is kept as a property of the button; an icon itself could not be compared
    // by name.
    EXPECT_EQ(b.cmdAdd->property("picture").toString(), "new");
    EXPECT_EQ(b.cmdEdit->property("picture").toString(), "edit");
    // Viewing locks the controls in different ways: the text box and the check box turn read-only,
    // while the spinner and the list are disabled.
    EXPECT_TRUE(f.txtName->isReadOnly());
    EXPECT_TRUE(f.chkActive->property("readOnly").toBool());
    EXPECT_FALSE(f.spnQty->isEnabled());
    EXPECT_FALSE(f.cboQty->isEnabled());
    EXPECT_FALSE(f.grdPets->isEditing());
    EXPECT_FALSE(f.grdPets->isDeleteMarkShown());
    click(b.cmdNext);
    EXPECT_EQ(enabling(b), "1111111111");
    click(b.cmdEnd);
    EXPECT_EQ(enabling(b), "1100111111");

    // Editing.
    click(b.cmdEdit);
    EXPECT_TRUE(b.EditMode);
    EXPECT_FALSE(b.AddMode);
    // Navigation, find, print, delete and exit are all off while editing, so the record cannot be
    // left by them before it is saved or reverted.
    EXPECT_EQ(enabling(b), "0000001100");
    EXPECT_EQ(b.cmdAdd->property("picture").toString(), "save");
    EXPECT_EQ(b.cmdEdit->property("picture").toString(), "undo");
    EXPECT_FALSE(f.txtName->isReadOnly());
    EXPECT_FALSE(f.chkActive->property("readOnly").toBool());
    EXPECT_TRUE(f.spnQty->isEnabled());
    EXPECT_TRUE(f.cboQty->isEnabled());
    EXPECT_TRUE(f.grdPets->isEditing());
    EXPECT_TRUE(f.grdPets->isDeleteMarkShown());
    click(b.cmdEdit); // revert
    EXPECT_FALSE(b.EditMode);
    // The revert stays on the third record, where the edit began, and does not go back to the top.
    EXPECT_EQ(currentName(), "Вв");

    // Adding (the grid's option dialog: a new owner).
    framework::DialogRunner::setHandler([](QDialog &d) {
        // The cast to a reference throws if some other dialog comes up, so a wrong dialog cannot
        // pass unnoticed.
        auto &options = dynamic_cast<framework::addoptionform &>(d);
        QTest::mouseClick(options.opt1, Qt::LeftButton);
        QTest::mouseClick(options.cmdAdd, Qt::LeftButton);
        // The result set by the click on the button is handed back, so the toolbar receives what a
        // user's click would have given.
        return int(d.result());
    });
    click(b.cmdAdd);
    EXPECT_TRUE(b.EditMode);
    EXPECT_TRUE(b.AddMode);
    // Adding enables the same buttons as editing; AddMode is what tells the two apart.
    EXPECT_EQ(enabling(b), "0000001100");
    EXPECT_FALSE(f.txtName->isReadOnly());
}

TEST_F(ToolbarTest, NavigationLimits)
{
    struct Case
    {
        const char *name;
        QStringList rows;
        // Pointers to members, because the table is built before a form exists and each round
        // opens its own. They are applied to the bar of the moment in the loop.
        QList<QToolButton * framework::picbtns::*> clicks;
        QString enabled;
        QString current;
    };
    using P = framework::picbtns;
    // An empty table leaves find, print, add and exit: 0000111001. One record adds edit and delete
    // but no navigation, 0000111111, as it is first and last at once. The two ways of reaching the
    // last record, by next and by end, must give the same state.
    const QList<Case> cases {
        {"empty table", {}, {}, "0000111001", ""},
        {"empty table after next", {}, {&P::cmdNext}, "0000111001", ""},
        {"one row", {"Аа"}, {}, "0000111111", "Аа"},
        {"one row after end", {"Аа"}, {&P::cmdEnd}, "0000111111", "Аа"},
        {"first of three", {"Аа", "Бб", "Вв"}, {}, "0011111111", "Аа"},
        {"middle", {"Аа", "Бб", "Вв"}, {&P::cmdNext}, "1111111111", "Бб"},
        {"last by next", {"Аа", "Бб", "Вв"}, {&P::cmdNext, &P::cmdNext}, "1100111111", "Вв"},
        {"last by end", {"Аа", "Бб", "Вв"}, {&P::cmdEnd}, "1100111111", "Вв"},
        {"back to first by prev", {"Аа", "Бб", "Вв"}, {&P::cmdEnd, &P::cmdPrev, &P::cmdPrev}, "0011111111", "Аа"},
        {"top from last", {"Аа", "Бб", "Вв"}, {&P::cmdEnd, &P::cmdTop}, "0011111111", "Аа"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one fixture, so each begins with reset() and stores its own rows before
        // opening the form.
        reset();
        storeOwners(c.rows);
        open();
        // In the empty table and with one row, the button clicked is a disabled one; the click
        // must change nothing.
        for (auto member : c.clicks)
            click(bar().*member);
        EXPECT_EQ(enabling(bar()), c.enabled);
        EXPECT_EQ(currentName(), c.current);
    }
}

TEST_F(ToolbarTest, RevertOfAnAddOnAnEmptyTableLeavesNoRecord)
{
    ScriptedPrompter prompts;
    TestForm &f = open();
    click(bar().cmdAdd);
    ASSERT_TRUE(bar().AddMode);
    // The new record is already in the cursor, though nothing has been stored yet.
    EXPECT_EQ(owners().recordCount(), 1);
    typeText(f.txtName, "Новый");
    // What is typed reaches the cursor before any save, so the revert has something to throw away.
    EXPECT_EQ(currentName(), "Новый");
    click(bar().cmdEdit);
    EXPECT_FALSE(bar().EditMode);
    EXPECT_EQ(owners().recordCount(), 0);
    EXPECT_EQ(enabling(bar()), "0000111001");
    EXPECT_EQ(f.txtName->text(), "");
    // The database is asked directly, since the cursor's count alone would not show a row stored
    // by mistake.
    EXPECT_EQ(scalar("SELECT count(*) FROM owners").toInt(), 0);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, AddTypedAndSavedIsStoredAndCurrent)
{
    storeOwners({"Аа", "Бб"});
    ScriptedPrompter prompts;
    TestForm &f = open();
    // The add begins in the middle of the work, on the second record, so being on the new record
    // afterwards is no accident of the starting place.
    click(bar().cmdNext);
    click(bar().cmdAdd);
    typeText(f.txtName, "Вв");
    f.spnQty->setValue(7);
    // The same button adds while viewing and saves while editing.
    click(bar().cmdAdd); // save
    EXPECT_FALSE(bar().EditMode);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб", "Вв"}));
    // The spinner's value was set by code, not typed; it must reach the stored row all the same.
    EXPECT_EQ(scalar("SELECT qty FROM owners WHERE name = 'Вв'").toInt(), 7);
    EXPECT_EQ(currentName(), "Вв");
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, RevertOfAnEditReturnsToTheRecordItBeganOn)
{
    storeOwners({"Аа", "Бб", "Вв"});
    TestForm &f = open();
    click(bar().cmdNext);
    click(bar().cmdEdit);
    // The old name is selected first, so the typing replaces it and is not added to it.
    f.txtName->selectAll();
    typeText(f.txtName, "Жж");
    click(bar().cmdEdit);
    EXPECT_EQ(currentName(), "Бб");
    EXPECT_EQ(f.txtName->text(), "Бб");
    // The control showing the old name is not enough: a change left pending would go out with the
    // next save.
    EXPECT_FALSE(owners().hasPendingChanges());
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб", "Вв"}));
}

TEST_F(ToolbarTest, RevertAfterAnotherWorkstationDeletedAnEarlierRecordReturnsToTheSameRecord)
{
    storeOwners({"Аа", "Бб", "Вв", "Гг"});
    TestForm &f = open();
    // Two steps lead to the third record. Once the first is deleted elsewhere, that record is
    // second of three, and a return by position would land on "Гг" instead of "Вв".
    click(bar().cmdNext);
    click(bar().cmdNext);
    ASSERT_EQ(currentName(), "Вв");
    click(bar().cmdEdit);
    f.txtName->selectAll();
    typeText(f.txtName, "Жж");
    // The deletion goes through another connection while the edit is open, so this form has not
    // heard of it.
    auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, "DELETE FROM owners WHERE name = 'Аа'"));
    click(bar().cmdEdit); // revert
    EXPECT_EQ(currentName(), "Вв");
    EXPECT_EQ(f.txtName->text(), "Вв");
    EXPECT_EQ(storedNames(), QStringList({"Бб", "Вв", "Гг"}));
}

TEST_F(ToolbarTest, TheGridsDeleteMarkAfterAnotherWorkstationDeletedAnEarlierRowDeletesTheRowTicked)
{
    storeOwners({"Аа"});
    // The code is read back, so the pets belong to the owner whatever number it was given.
    const int owner = scalar("SELECT code FROM owners").toInt();
    storePets({{owner, "Доктор 1", 1}, {owner, "Доктор 2", 2}, {owner, "Доктор 3", 3}, {owner, "Доктор 4", 4},
        {owner, "Доктор 5", 5}});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    click(bar().cmdEdit);
    ASSERT_TRUE(f.grdPets->isDeleteMarkShown());
    // The other workstation is a program of its own on the file.
    support::OtherProgram other(dir.filePath("data/virando.db"));
    ASSERT_TRUE(other.run("DELETE FROM pets WHERE pname = 'Доктор 2';"));
    // The grid still shows five rows: the fourth is ticked.
    ASSERT_EQ(f.grdPets->model()->rowCount(), 5);
    // Rows count from 0, so 3 is the fourth pet shown, "Доктор 4". In the table, with "Доктор 2"
    // gone, the fourth is now "Доктор 5", which a deletion by position would have taken.
    const QModelIndex mark = f.grdPets->model()->index(3, framework::CursorTableModel::DeleteMarkColumn);
    // A real click on the middle of the cell goes through the grid's own mouse handling, which a
    // call on the model would pass by.
    QTest::mouseClick(f.grdPets->viewport(), Qt::LeftButton, {}, f.grdPets->visualRect(mark).center());
    store::Cursor &pets = form->session().cursor("pets");
    // The tick marks the record in the cursor; the row leaves the table with the save below.
    ASSERT_TRUE(pets.isCurrentDeleted());
    EXPECT_EQ(pets.value("pname").toString().trimmed(), "Доктор 4");
    click(bar().cmdAdd); // save
    QStringList left;
    // Ordered by rowid, so the names come back in the order they were stored.
    support::SqlRows q = db.run("SELECT pname FROM pets ORDER BY rowid");
    while (q.next())
        left << q.value(0).toString().trimmed();
    EXPECT_EQ(left, QStringList({"Доктор 1", "Доктор 3", "Доктор 5"}));
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(ToolbarTest, TheGridsDeleteMarkOnARowAnotherWorkstationDeletedSaysSoAndDeletesNothing)
{
    storeOwners({"Аа"});
    const int owner = scalar("SELECT code FROM owners").toInt();
    storePets({{owner, "Доктор 1", 1}, {owner, "Доктор 2", 2}, {owner, "Доктор 3", 3}});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    click(bar().cmdEdit);
    support::OtherProgram other(dir.filePath("data/virando.db"));
    ASSERT_TRUE(other.run("DELETE FROM pets WHERE pname = 'Доктор 2';"));
    // Row 1 is "Доктор 2", which the grid still shows although the other program has just deleted
    // it.
    const QModelIndex mark = f.grdPets->model()->index(1, framework::CursorTableModel::DeleteMarkColumn);
    QTest::mouseClick(f.grdPets->viewport(), Qt::LeftButton, {}, f.grdPets->visualRect(mark).center());
    EXPECT_EQ(prompts.texts(), QStringList({"Запись удалена другим пользователем."}));
    store::Cursor &pets = form->session().cursor("pets");
    // No other pet may be marked in its stead: a pending deletion here would remove the wrong row
    // at the save.
    EXPECT_FALSE(pets.hasPendingChanges());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM pets").toInt(), 2);
    // The grid drops the vanished row at once, without waiting for a save.
    EXPECT_EQ(f.grdPets->model()->rowCount(), 2);
}

TEST_F(ToolbarTest, DeleteOfTheLastAndOfTheOnlyRecord)
{
    storeOwners({"Аа", "Бб", "Вв"});
    // The answers are used in order: yes for "Вв", no for "Бб", then yes for "Бб" and yes for
    // "Аа". The last two clicks empty the table.
    ScriptedPrompter prompts {Answer::Yes, Answer::No, Answer::Yes, Answer::Yes};
    open();
    click(bar().cmdEnd);
    click(bar().cmdDelete);
    // The question has No as its default button, so a careless Enter deletes nothing.
    EXPECT_EQ(prompts.last(), (Message {deleteQuestion, attention, Buttons::YesNoDefaultNo, Icon::Question}));
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    EXPECT_EQ(currentName(), "Бб"); // the new last record
    EXPECT_EQ(enabling(bar()), "1100111111");

    click(bar().cmdDelete); // answered No
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    EXPECT_EQ(currentName(), "Бб");

    click(bar().cmdDelete);
    click(bar().cmdDelete);
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_EQ(owners().recordCount(), 0);
    EXPECT_EQ(enabling(bar()), "0000111001");
    // Each of the four clicks asked once, and the last deletion, which empties the table, brought
    // no further message.
    EXPECT_EQ(prompts.texts(), QStringList(4, deleteQuestion));
}

TEST_F(ToolbarTest, DeleteOfAMiddleRecordMakesTheNextCurrent)
{
    storeOwners({"Аа", "Бб", "Вв"});
    ScriptedPrompter prompts {Answer::Yes};
    open();
    click(bar().cmdNext);
    click(bar().cmdDelete);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Вв"}));
    // After a deletion in the middle the following record becomes current, while after deleting
    // the last one it is the record before it.
    EXPECT_EQ(currentName(), "Вв");
}

TEST_F(ToolbarTest, DeleteWhoseSaveFailsLeavesTheRecord)
{
    storeOwners({"Аа", "Бб"});
    // The trigger makes the database refuse any deletion of an owner, which stands for a save that
    // fails after the user has said yes.
    ASSERT_TRUE(
        support::run(*db, "CREATE TRIGGER keep_owners BEFORE DELETE ON owners BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    ScriptedPrompter prompts {Answer::Yes};
    open();
    click(bar().cmdDelete);
    // The trigger's own word "kept" is not shown to the user; the message names the kind of
    // failure.
    EXPECT_EQ(prompts.texts(),
        QStringList({deleteQuestion, QStringLiteral("Ошибка при обновлении таблицы: Ошибка триггера.")}));
    EXPECT_EQ(prompts.last().title, attention);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    // The record marked for deletion is taken back: the count, the pointer and the buttons are as
    // before the click, and nothing is left pending.
    EXPECT_EQ(owners().recordCount(), 2);
    EXPECT_EQ(currentName(), "Аа");
    EXPECT_FALSE(owners().hasPendingChanges());
    EXPECT_EQ(enabling(bar()), "0011111111");
}

TEST_F(ToolbarTest, ConflictAnsweredYesOverwritesAndNoReverts)
{
    struct Case
    {
        const char *name;
        Answer answer;
        // Chooses whether a trigger is set that refuses the overwrite after the user has agreed to
        // it.
        bool overwriteRefused; // the database refuses this form's value
        QString stored;
        QStringList messages;
    };
    // With Yes the form's own value ends up stored, with No the other workstation's. If the
    // overwrite is refused, the result is the same as for No, with one more message.
    const QList<Case> cases {
        {"Yes", Answer::Yes, false, "Наше", {conflictQuestion}},
        {"No", Answer::No, false, "Чужое", {conflictQuestion}},
        {"Yes, and the overwrite fails", Answer::Yes, true, "Чужое",
            {conflictQuestion, QStringLiteral("Невозможно применить изменения.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // A trigger from an earlier round would refuse this form's name in a case that expects it
        // to be stored, so it is dropped before the rows are set up.
        support::run(*db, "DROP TRIGGER IF EXISTS refuse_ours");
        storeOwners({"Аа", "Бб"});
        if (c.overwriteRefused) {
            // The condition lets the other workstation's "Чужое" through and refuses just "Наше",
            // so the failure comes at the overwrite and not earlier.
            ASSERT_TRUE(support::run(*db,
                "CREATE TRIGGER refuse_ours BEFORE UPDATE ON owners WHEN NEW.name = 'Наше' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        ScriptedPrompter prompts {c.answer};
        TestForm &f = open();
        click(bar().cmdEdit);
        f.txtName->selectAll();
        typeText(f.txtName, "Наше");

        // Another workstation changes the same record meanwhile.
        auto other = otherWorkstation();
        {
            // The inner block ends this session before the form saves. Its change is made after
            // the form began its edit, and that is what makes the save a conflict.
            store::DataSession s(*other);
            store::Cursor &o = s.open("owners");
            o.setBuffering(store::Buffering::OptimisticTable);
            o.setValue("name", "Чужое");
            ASSERT_TRUE(o.commit().ok());
        }
        click(bar().cmdAdd); // save
        EXPECT_EQ(prompts.texts(), c.messages);
        // Unlike the question before a deletion, this one has no default of No and carries the
        // exclamation icon.
        EXPECT_EQ(
            prompts.messages().front(), (Message {conflictQuestion, attention, Buttons::YesNo, Icon::Exclamation}));
        EXPECT_EQ(prompts.last().title, attention);
        EXPECT_FALSE(bar().EditMode);
        // The stored row, the cursor and the text box must agree afterwards, whichever value won;
        // a form still showing the losing name would mislead the user.
        EXPECT_EQ(storedNames(), QStringList({c.stored, "Бб"}));
        EXPECT_EQ(currentName(), c.stored);
        EXPECT_EQ(f.txtName->text(), c.stored);
        EXPECT_FALSE(owners().hasPendingChanges());
    }
}

TEST_F(ToolbarTest, UniquenessFailureRevertsEveryPendingChangeOfItsTable)
{
    storeOwners({"Аа"});
    storePets({{1, "Барсик", 4}, {1, "Мурка", 3}});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    click(bar().cmdEdit);
    // The edits go in through the grid's model, as they would from its cells.
    framework::CursorTableModel *m = f.grdPets->cursorModel();
    ASSERT_EQ(m->rowCount(), 2);
    // Two edits in the grid: a weight, and a name that repeats the other row's.
    m->setData(m->index(0, framework::CursorTableModel::viewColumn(2)), 5.5);
    // viewColumn turns a cursor's column into the grid's, which has the delete mark among its own.
    // Here 1 is the pet's name and 2 its weight.
    m->setData(m->index(1, framework::CursorTableModel::viewColumn(1)), "Барсик");
    click(bar().cmdAdd);
    EXPECT_EQ(prompts.texts(),
        QStringList({QStringLiteral("Ошибка при обновлении таблицы: Нарушение уникальности индекса")}));
    EXPECT_FALSE(f.session().cursor("pets").hasPendingChanges());
    // The weight of 5.5 broke no rule by itself, yet it is reverted together with the repeated
    // name, so the row is back at 4.
    EXPECT_EQ(scalar("SELECT weight FROM pets WHERE pname = 'Барсик'").toDouble(), 4.0);
    // The grid shows the old values too, not just the table.
    EXPECT_EQ(m->data(m->index(0, framework::CursorTableModel::viewColumn(2))).toDouble(), 4.0);
    EXPECT_EQ(m->data(m->index(1, framework::CursorTableModel::viewColumn(1))).toString(), "Мурка");
}

TEST_F(ToolbarTest, TwoFailingTablesGiveTwoMessagesInOrderAndTheLastDecides)
{
    storeOwners({"Аа", "Бб"});
    storePets({{1, "Барсик", 4}, {1, "Мурка", 3}});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    store::Cursor &pets = f.session().cursor("pets");
    click(bar().cmdEdit);
    f.txtName->selectAll();
    // Both tables now hold a change that repeats a name already stored: the owner "Аа" becomes
    // "Бб", the pet "Барсик" becomes "Мурка".
    typeText(f.txtName, "Бб");
    pets.goTop();
    pets.setValue("pname", "Мурка");
    // Called directly, without a click, because the value it returns is what this test is about.
    EXPECT_FALSE(bar().UpdateRows());
    EXPECT_EQ(prompts.texts(),
        QStringList({QStringLiteral("Ошибка при обновлении таблицы: Нарушение уникальности индекса"),
            QStringLiteral("Ошибка при обновлении таблицы: Нарушение уникальности индекса")}));

    // The owners fail again, the pets save: the result is the pets' own.
    prompts.clear();
    // The first failure reverted both tables, so the faulty name has to be set again.
    owners().setValue("name", "Бб");
    pets.goTop();
    pets.setValue("weight", 9.0);
    // True although the owners were refused: the pets are saved last, and their result replaces
    // the earlier one. The one message is the owners' own.
    EXPECT_TRUE(bar().UpdateRows());
    EXPECT_EQ(prompts.texts().size(), 1);
    EXPECT_EQ(scalar("SELECT weight FROM pets WHERE pname = 'Барсик'").toDouble(), 9.0);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    // Saving goes through several tables but must leave the form's table selected, as code after
    // it works on the current alias.
    EXPECT_EQ(f.session().currentAlias(), "owners");
}

TEST_F(ToolbarTest, NoPendingChangesSavesSilently)
{
    storeOwners({"Аа"});
    ScriptedPrompter prompts;
    open(true);
    // With nothing to write the answer is still true, so a caller treats it as a successful save.
    EXPECT_TRUE(bar().UpdateRows());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, UnbufferedWorkTableIsSkipped)
{
    storeOwners({"Аа"});
    ScriptedPrompter prompts;
    TestForm &f = open();
    // The query's result joins the open tables but has no buffering, so it holds nothing to
    // commit. The save has to step over it and still write the owners.
    store::Cursor &result = f.session().query("curowners", "SELECT name FROM owners");
    ASSERT_EQ(result.buffering(), store::Buffering::None);
    // A query makes its result the current table; the owners are selected again before the save.
    f.session().select("owners");
    owners().setValue("qty", 5);
    EXPECT_TRUE(bar().UpdateRows());
    EXPECT_EQ(scalar("SELECT qty FROM owners").toInt(), 5);
    EXPECT_TRUE(prompts.messages().empty());
}

// The child comes first in the list of open tables; the database refuses a pet without its owner.
TEST_F(ToolbarTest, ParentIsCommittedFirstOnceTheGridAddHasNamedIt)
{
    storeOwners({"Аа"});
    // The trigger turns the order of saving into something visible: a pet stored before its owner
    // is refused.
    ASSERT_TRUE(support::run(*db,
        "CREATE TRIGGER pet_needs_owner BEFORE INSERT ON pets WHEN NOT EXISTS "
        "(SELECT 1 FROM owners WHERE code = NEW.ownercode) BEGIN SELECT RAISE(ABORT, 'orphan'); END"));
    // The same rows are added twice, first with the toolbar not knowing which table is the parent,
    // then with the names that the grid add gives it.
    for (const bool throughGrid : {false, true}) {
        SCOPED_TRACE(throughGrid ? "after a grid add" : "without a grid add");
        // Each round needs a fresh form. In the first one there is none yet, and deleting a null
        // pointer does nothing.
        delete form.data();
        ScriptedPrompter prompts;
        TestForm &f = open(true, true);
        // Checks the setup: with the pets first in the list, saving in list order would reach them
        // before their owner.
        ASSERT_EQ(f.session().aliases(), QStringList({"pets", "owners"}));
        store::Cursor &pets = f.session().cursor("pets");
        // The names differ because the owner of the first round stays stored, and a repeated one
        // would break uniqueness.
        const QString name = throughGrid ? "Новый2" : "Новый1";
        if (throughGrid) {
            framework::DialogRunner::setHandler([](QDialog &d) {
                auto &options = dynamic_cast<framework::addoptionform &>(d);
                QTest::mouseClick(options.opt1, Qt::LeftButton);
                QTest::mouseClick(options.cmdAdd, Qt::LeftButton);
                return int(d.result());
            });
            click(bar().cmdAdd);
            // The grid add fills in both names, and from them the save learns to commit the owners
            // first.
            EXPECT_EQ(bar().ParentAlias, "owners");
            EXPECT_EQ(bar().ChildAlias, "pets");
            ASSERT_TRUE(bar().AddMode);
        } else {
            // A new owner typed in while editing: the toolbar has not named the grid's tables.
            click(bar().cmdEdit);
            // Appends straight to the cursor and so avoids the add dialog, leaving the toolbar's
            // parent and child names unset.
            owners().append();
        }
        typeText(f.txtName, name);
        // The new owner has its code before it is saved, so the pet can already point to it.
        const qlonglong code = owners().value("code").toLongLong();
        // The values go by position: the owner's code, the pet's name, its weight.
        pets.appendRow({code, name, 1.0});
        f.session().select("owners");
        click(bar().cmdAdd);
        if (throughGrid) {
            EXPECT_TRUE(prompts.messages().empty());
            EXPECT_EQ(scalar(QString("SELECT count(*) FROM pets WHERE ownercode = %1").arg(code)).toInt(), 1);
            EXPECT_EQ(scalar(QString("SELECT name FROM owners WHERE code = %1").arg(code)).toString().trimmed(), name);
        } else {
            // The pets are handled before their owner is stored: the database refuses them.
            EXPECT_EQ(
                prompts.texts(), QStringList({QStringLiteral("Ошибка при обновлении таблицы: Ошибка триггера.")}));
            EXPECT_EQ(scalar(QString("SELECT count(*) FROM pets WHERE ownercode = %1").arg(code)).toInt(), 0);
            // The owner itself is saved in spite of the refused pet: the two tables do not succeed
            // or fail together.
            EXPECT_EQ(scalar(QString("SELECT count(*) FROM owners WHERE code = %1").arg(code)).toInt(), 1);
        }
    }
}

TEST_F(ToolbarTest, GridAddDialogShowsTwoOptionsAndAddsWhereChosen)
{
    storeOwners({"Аа", "Бб"});
    storePets({{2, "Барсик", 4}});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    click(bar().cmdNext);
    const qlonglong code = owners().value("code").toLongLong();
    // The expectations below are written with the number 2, so the test stops here if the second
    // owner has another code.
    ASSERT_EQ(code, 2);

    // Option 2: a pet of the current owner.
    int shown = 0;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        ++shown;
        auto &options = dynamic_cast<framework::addoptionform &>(d);
        // Just two choices are offered. The third option and the key box exist in the form but
        // stay hidden in this dialog.
        EXPECT_EQ(d.windowTitle(), "Добавить запись");
        EXPECT_TRUE(options.opt1->isVisibleTo(&d));
        EXPECT_TRUE(options.opt2->isVisibleTo(&d));
        EXPECT_FALSE(options.opt3->isVisibleTo(&d));
        EXPECT_FALSE(options.txtKeyValue->isVisibleTo(&d));
        EXPECT_EQ(options.opt1->text(), "Добавить запись только в главную таблицу");
        EXPECT_EQ(options.opt2->text(), "Добавить запись только в подчиненную таблицу");
        EXPECT_TRUE(options.opt1->isChecked());
        QTest::mouseClick(options.opt2, Qt::LeftButton);
        // Choosing the child table takes over the current owner's code as the key, without the
        // user typing it.
        EXPECT_EQ(options.keyValue().toLongLong(), 2);
        QTest::mouseClick(options.cmdAdd, Qt::LeftButton);
        return int(d.result());
    });
    click(bar().cmdAdd);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(bar().AddMode);
    store::Cursor &pets = f.session().cursor("pets");
    // One stored pet and the new one. It already carries the owner's code, while the number of
    // owners has not changed.
    EXPECT_EQ(pets.recordCount(), 2);
    EXPECT_EQ(pets.value("ownercode").toLongLong(), 2);
    EXPECT_EQ(owners().recordCount(), 2);
    pets.setValue("pname", "Рыжик");
    click(bar().cmdAdd);
    EXPECT_EQ(scalar("SELECT ownercode FROM pets WHERE pname = 'Рыжик'").toInt(), 2);

    // Option 1: an owner and no pet.
    framework::DialogRunner::setHandler([](QDialog &d) {
        auto &options = dynamic_cast<framework::addoptionform &>(d);
        QTest::mouseClick(options.opt1, Qt::LeftButton);
        QTest::mouseClick(options.cmdAdd, Qt::LeftButton);
        return int(d.result());
    });
    click(bar().cmdAdd);
    // Two owners and the new one make three.
    EXPECT_EQ(owners().recordCount(), 3);
    // The grid follows the new owner, who has no pets yet, so its cursor is empty. The two pets
    // are still in the table, as the count at the end shows.
    EXPECT_EQ(pets.recordCount(), 0);
    typeText(f.txtName, "Вв");
    click(bar().cmdAdd);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб", "Вв"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM pets").toInt(), 2);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, CancellingTheGridAddDialogAddsNothingAndKeepsThePointer)
{
    storeOwners({"Аа", "Бб"});
    TestForm &f = open(true);
    // The second record is made current, so a pointer thrown back to the top would be noticed.
    click(bar().cmdNext);
    for (const bool byEscape : {false, true}) {
        framework::DialogRunner::setHandler([byEscape](QDialog &d) {
            auto &options = dynamic_cast<framework::addoptionform &>(d);
            // Escape and the cancel button are two ways out of the dialog and must have the same
            // effect.
            if (byEscape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(options.cmdCancel, Qt::LeftButton);
            return int(d.result());
        });
        click(bar().cmdAdd);
        // The toolbar must still be viewing: entering the edit mode before the answer is known
        // would lock the navigation for nothing.
        EXPECT_FALSE(bar().EditMode);
        EXPECT_EQ(owners().recordCount(), 2);
        EXPECT_EQ(f.session().cursor("pets").recordCount(), 0);
        EXPECT_EQ(currentName(), "Бб");
    }
}

TEST_F(ToolbarTest, OptionFormKeepsItsSevenArgumentContract)
{
    // One argument too few or one too many gives no form at all, not a form with guessed values.
    EXPECT_EQ(framework::addoptionform::create({"code", 5, 1, 1, false, true}), nullptr);
    EXPECT_EQ(framework::addoptionform::create({"code", 5, 1, 1, false, true, false, 1}), nullptr);
    struct Case
    {
        const char *name;
        // These stand in the order of the last three arguments, and the cases below fill them by
        // position.
        bool childPrimary, updatable, noSend;
        bool opt1, opt2, opt3;
    };
    // Each case turns one thing against the plain one. A child key that is its table's primary
    // index shuts the second option, a parent key that cannot be updated shuts the third, and a
    // parent that sends no updates shuts the first and the third.
    for (const Case &c : {Case {"plain", false, true, false, true, true, true},
             Case {"child key is its primary index", true, true, false, true, false, true},
             Case {"parent key not updatable", false, false, false, true, true, false},
             Case {"parent sends no updates", false, true, true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        auto form
            = framework::addoptionform::create({"code", qlonglong(5), 1, 1, c.childPrimary, c.updatable, c.noSend});
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->opt1->isEnabled(), c.opt1);
        EXPECT_EQ(form->opt2->isEnabled(), c.opt2);
        EXPECT_EQ(form->opt3->isEnabled(), c.opt3);
        EXPECT_EQ(form->keyValue().toLongLong(), 0); // the blank value of the key's type
    }
}

TEST_F(ToolbarTest, RunnerHandsBackTheChoice)
{
    struct Case
    {
        const char *name;
        int option; // 0: cancel
        int addOption;
        QVariant keyValue;
    };
    // Just the child option keeps the key handed in, 7. Choosing the parent or closing the window
    // gives back 0, the blank of the key's type, and closing also gives option 0.
    for (const Case &c : {Case {"parent", 1, 1, qlonglong(0)}, Case {"child", 2, 2, qlonglong(7)},
             Case {"cancel", 0, 0, qlonglong(0)}}) {
        SCOPED_TRACE(c.name);
        framework::DialogRunner::setHandler([&](QDialog &d) {
            auto &options = dynamic_cast<framework::addoptionform &>(d);
            if (c.option == 0) {
                d.close(); // the window's close box
            } else {
                // The option is chosen by its number here, so one handler can serve all the cases.
                options.selectOption(c.option);
                QTest::mouseClick(options.cmdAdd, Qt::LeftButton);
            }
            return int(d.result());
        });
        framework::addoptionrunner runner;
        // Both are set before the run: they are the runner's input, and KeyValue is also where it
        // leaves its answer.
        runner.KeyField = QString("code");
        runner.KeyValue = qlonglong(7);
        runner.RunAddForm();
        EXPECT_EQ(runner.AddOption, c.addOption);
        EXPECT_EQ(runner.KeyValue, c.keyValue);
    }
}

// A runner that asks for a new owner and a pet of it at once.
class BothRunner : public framework::addoptionrunner
{
public:
    // Answers at once without a dialog: option 3 and an empty key.
    void RunAddForm() override
    {
        AddOption = 3;
        KeyValue = QString();
    }
};

class BothToolbar : public framework::picbtns
{
public:
    using picbtns::picbtns;

protected:
    // The toolbar gets its runner from this method, so overriding it replaces the dialog without
    // touching the rest of the add.
    std::unique_ptr<framework::addoptionrunner> makeAddOptionRunner() override
    {
        return std::make_unique<BothRunner>();
    }
};

TEST_F(ToolbarTest, UniquenessErrorFromANewParentRevertsTheParentAndReturns)
{
    // The stored owner has a blank name, so a second owner with a blank name is refused as a
    // repeat.
    storeOwners({""});
    ScriptedPrompter prompts;
    TestForm &f = open(true);
    // The same form with a toolbar whose add puts a new owner with a blank name beside the stored one.
    auto *own = new BothToolbar(&f);
    // The toolbar is made by hand, so it is also initialised by hand before use.
    own->Init();
    // The add works on the current table, so the owners are selected first.
    f.session().select("owners");
    EXPECT_FALSE(own->AddRec());
    EXPECT_EQ(prompts.texts(),
        QStringList({QStringLiteral("Невозможно добавить / обновить записи из-за нарушения уникальности.")}));
    EXPECT_EQ(prompts.last().title, attention);
    // The refused owner is taken back as a whole: nothing pending, one record as before.
    EXPECT_FALSE(owners().hasPendingChanges());
    EXPECT_EQ(owners().recordCount(), 1);
    EXPECT_FALSE(own->HadError);
    // No pet may be appended once its owner has failed, or it would be left without one.
    EXPECT_EQ(f.session().cursor("pets").recordCount(), 0);
}

TEST_F(ToolbarTest, KeyDialogStartsAtTheBlankOfTheKeyType)
{
    struct Case
    {
        const char *name;
        QVariant like;
        QString text;
    };
    // Only the type of the sample value matters: 12 gives "0", not "12", and a filled-in date
    // gives the empty date mask. The logical sample is false, yet the box starts at ".T.".
    for (const Case &c :
        {Case {"text", QString("abc"), ""}, Case {"integer", qlonglong(12), "0"}, Case {"number", 1.5, "0"},
            Case {"date", QDate(2012, 3, 1), "  .  .    "}, Case {"logical", false, ".T."}}) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, which is given its address, so it outlives the dialog at the
        // end of the round.
        framework::addkeyform::RetValue ret;
        framework::addkeyform dialog("key", c.like, &ret);
        EXPECT_EQ(dialog.txtKeyValue->text(), c.text);
    }
}

TEST_F(ToolbarTest, CancellingTheKeyDialogAddsNothing)
{
    storeOwners({"Аа", "Бб"});
    ScriptedPrompter prompts;
    TestForm &f = open();
    // With this set, an add first asks for the key of the new record.
    bar().lPromptKey = true;
    click(bar().cmdNext);
    for (const bool byClose : {false, true}) {
        // Filled by the handler during the click, so the label can be checked after the dialog has
        // gone.
        QString field;
        framework::DialogRunner::setHandler([&](QDialog &d) {
            auto &key = dynamic_cast<framework::addkeyform &>(d);
            field = key.lblKeyField->text();
            if (byClose)
                d.close();
            else
                QTest::mouseClick(key.cmdCancel, Qt::LeftButton);
            return int(d.result());
        });
        click(bar().cmdAdd);
        // The dialog names the field the key is for. Since the string is new in each round, a
        // dialog that did not come up would leave it empty and fail here.
        EXPECT_EQ(field, "name");
        EXPECT_FALSE(bar().EditMode);
        EXPECT_EQ(owners().recordCount(), 2);
        EXPECT_EQ(currentName(), "Бб");
    }
    // "Добавить" inserts the record with the typed key.
    framework::DialogRunner::setHandler([](QDialog &d) {
        auto &key = dynamic_cast<framework::addkeyform &>(d);
        // The key is typed over the blank the dialog starts with.
        typeText(key.txtKeyValue, "Вв");
        QTest::mouseClick(key.cmdAdd, Qt::LeftButton);
        return int(d.result());
    });
    click(bar().cmdAdd);
    EXPECT_TRUE(bar().AddMode);
    EXPECT_EQ(currentName(), "Вв");
    // The typed key is in the new record and in the form's text box, so the user does not enter it
    // twice.
    EXPECT_EQ(f.txtName->text(), "Вв");
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, ErrorHandlerMessages)
{
    open();
    ScriptedPrompter prompts;
    // Carries the command that failed along with the text; the message below begins with that
    // command.
    const store::Error other(store::FieldNotFound, "Поле X не найдено.", "REPLACE x WITH 1", 0);
    bar().Error(other.number(), "AddRec", 42, &other);
    // The parts are joined by carriage returns in this order: command, error number, text, method,
    // line. The 42 is the line passed to Error, not one from the error object.
    EXPECT_EQ(prompts.last(),
        (Message {
            "REPLACE x WITH 1\rОшибка:         47\rПоле X не найдено.\rМетод: AddRec\rСтрока:         42", attention}));
    EXPECT_TRUE(bar().HadError);
    prompts.clear();
    // This number brings no message, in contrast to the one above; the error object is left out of
    // the call as well.
    bar().Error(1734, "Init", 3);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, PrintPreviewsTheTablesReport)
{
    storeOwners({"Аа", "Бб"});
    framework::ReportDefinition rpt;
    rpt.title = "Список владельцев";
    rpt.columns = {{"name", "Имя", 20}, {"qty", "Кол-во", 5}};
    // Saved under the table's own name, which is where the print button looks first, so no file
    // dialog comes up.
    ASSERT_TRUE(rpt.save(dir.filePath("data/owners.rpt")));
    ScriptedPrompter prompts;
    open();
    QString title;
    int pages = 0;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(&d);
        // The lambda returns int, so a check that returns void on failure could not be used here.
        EXPECT_NE(preview, nullptr);
        title = d.windowTitle();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("out.pdf"));
        // Counts how often the paint signal is given, once for the emit below; it is not the
        // number of sheets in the report.
        QObject::connect(preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter *) { ++pages; });
        // Emitting the signal makes the form draw into the PDF without the preview being shown.
        emit preview->paintRequested(&printer);
        return int(QDialog::Accepted);
    });
    click(bar().cmdPrint);
    // The preview's window bears the report's title, not the name of the table or the file.
    EXPECT_EQ(title, "Список владельцев");
    EXPECT_EQ(pages, 1);
    EXPECT_GT(QFileInfo(dir.filePath("out.pdf")).size(), 0);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarTest, PickReportCancelDesignAndUnopenableTable)
{
    storeOwners({"Аа"});
    ScriptedPrompter prompts;
    TestForm &f = open();
    const QString path = dir.filePath("data/список.rpt");

    // Cancelling the file dialog does nothing.
    QStringList seen;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        seen << d.windowTitle();
        // With no report stored for the table, printing asks for a file; turning that down must
        // end the matter with no second dialog.
        d.reject();
        return int(QDialog::Rejected);
    });
    click(bar().cmdPrint);
    EXPECT_EQ(seen, QStringList({"Pick report:"}));

    // A new name opens the designer; its save writes the definition.
    seen.clear();
    framework::DialogRunner::setHandler([&](QDialog &d) {
        seen << d.windowTitle();
        // One handler serves two dialogs in a row: it picks the file in the first and takes
        // anything else to be the designer.
        if (auto *files = qobject_cast<QFileDialog *>(&d)) {
            // The file does not exist yet; choosing such a name is what leads to the designer.
            files->selectFile(path);
            return int(QDialog::Accepted);
        }
        auto &designer = dynamic_cast<framework::ReportDesigner &>(d);
        designer.lstFields->item(0)->setCheckState(Qt::Unchecked); // code left out
        designer.txtTitle->setText("Владельцы");
        QTest::mouseClick(designer.cmdSave, Qt::LeftButton);
        return int(d.result());
    });
    click(bar().cmdPrint);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0), "Pick report:");
    framework::ReportDefinition saved;
    // The definition is read back from the disk, so this checks what was written and not what the
    // designer held.
    ASSERT_TRUE(saved.load(path));
    EXPECT_EQ(saved.title, "Владельцы");
    // Four columns remain with the code unticked, and the name moves up to be the first.
    ASSERT_EQ(saved.columns.size(), 4);
    EXPECT_EQ(saved.columns.at(0).field, "name");

    // A work table cannot be opened again in the shared set of open tables.
    f.session().query("curowners", "SELECT name FROM owners");
    framework::DialogRunner::setHandler([&](QDialog &d) {
        if (auto *files = qobject_cast<QFileDialog *>(&d)) {
            files->selectFile(path);
            return int(QDialog::Accepted);
        }
        // The chosen report exists by now, so the next dialog would be its preview, and that must
        // not come.
        ADD_FAILURE() << "no preview expected";
        return int(QDialog::Rejected);
    });
    // Called directly, while the query's result is the current table.
    bar().PrintRpt();
    EXPECT_EQ(prompts.texts(), QStringList({"Error opening table. Unable to print report."}));
    // A print that failed leaves the same table selected as before it.
    EXPECT_EQ(f.session().currentAlias(), "curowners");
}

TEST_F(ToolbarTest, ExitClosesTheFormAndDiscardsWhatIsPending)
{
    storeOwners({"Аа"});
    // The one answer is for the first closing; the second, with nothing pending, is not expected
    // to ask.
    ScriptedPrompter prompts {Answer::Discard};
    TestForm &f = open();
    click(bar().cmdEdit);
    f.txtName->selectAll();
    typeText(f.txtName, "Жж");
    // Kept for the look during closing. It points into the form's session, so it must not be used
    // once the form is gone.
    store::Cursor *kept = &owners();
    ASSERT_TRUE(kept->hasPendingChanges());
    // The toolbar's Destroy runs first on closing: the change is discarded before the form goes.
    bool discarded = false;
    // The state is read while the form is closing, the last moment at which the cursor can still
    // be asked.
    QObject::connect(&f, &framework::kurform::closing, [&] { discarded = !kept->hasPendingChanges(); });
    f.close(); // through the window while editing, answered "Не сохранять"
    // A deletion put off with deleteLater waits for the event loop, which does not run here, so
    // the event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(prompts.messages(),
        (std::vector<Message> {{"Не сохранены изменения в окне «Владельцы». Сохранить их перед закрытием окна?",
            attention, Buttons::SaveDiscardCancel, Icon::Warning}}));
    EXPECT_TRUE(discarded);
    // The guarded pointer turns null when the form is destroyed, which shows that closing deletes
    // it and does not merely hide it.
    EXPECT_TRUE(form.isNull());
    // The old name is still stored, so the change was dropped and not saved on the way out.
    EXPECT_EQ(storedNames(), QStringList({"Аа"}));

    open();
    // The exit button has to end in the same way as closing the window: with the form destroyed.
    click(bar().cmdExit);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

} // namespace

namespace {

// The form in viewing and in editing looks different where the toolbar changes: the add and edit pictures,
// the disabled navigation, the delete marks of the grid. VIRANDO_SHOT_DIR keeps the pictures for a look.
TEST_F(ToolbarTest, ViewingAndEditingLookDifferent)
{
    storeOwners({"Иванов", "Петров"});
    storePets({{1, "Барсик", 4}, {1, "Толстый", 12}});
    TestForm &f = open(true);
    // Set before the first picture and kept for both, so a difference between them comes from the
    // mode and not from the size.
    f.resize(620, 380);
    const QImage viewing = f.grab().toImage();
    // The add button is also taken alone, since the whole form would differ by its other controls
    // even if this picture stayed the same.
    const QImage addViewing = f.Picbtns1->cmdAdd->grab().toImage();
    click(bar().cmdEdit);
    const QImage editing = f.grab().toImage();
    const QImage addEditing = f.Picbtns1->cmdAdd->grab().toImage();
    EXPECT_NE(viewing, editing);
    EXPECT_NE(addViewing, addEditing);
    // The pictures are saved only when the variable is set; the checks above do not depend on it.
    const QString shots = qEnvironmentVariable("VIRANDO_SHOT_DIR");
    if (!shots.isEmpty()) {
        viewing.save(shots + "/toolbar-viewing.png");
        editing.save(shots + "/toolbar-editing.png");
    }
}

} // namespace
