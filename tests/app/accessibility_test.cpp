// Every form the menu opens and every view of a patient, walked through the accessibility interfaces as
// assistive technology reads it: no button, check box, page tab or field without a name.
#include "board/frmschedule.h"
#include "board/registration.h"
#include "forms/frmgrdprc.h"
#include "forms/frmpatdoct.h"
#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "shellfixture.h"
#include "store/database.h"
#include "store/sqlite/sql.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {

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
    if (!item || !item->isValid() || item->state().invisible)
        return;
    if (item->role() == QAccessible::Table) {
        ++seen;
        return; // a grid's cells, heads and editors are read through the grid
    }
    if (isButtonLike(item->role()) || isField(item->role())) {
        ++seen;
        if (item->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject *o = item->object();
            out << (o ? o->metaObject()->className() + QStringLiteral(" ") + o->objectName() : QStringLiteral("?"));
        }
    }
    for (int i = 0; i < item->childCount(); ++i)
        nameless(item->child(i), out, seen);
}

class Accessibility : public shelltest::ShellTest
{
protected:
    void TearDown() override
    {
        framework::DialogRunner::setHandler({});
        ShellTest::TearDown();
    }
};

} // namespace

TEST_F(Accessibility, EveryFormOfTheMenuHasNamesOnEveryButtonAndField)
{
    start();
    ASSERT_NE(window(), nullptr);
    // A pair with a timetable, so that the board has a page and its tab.
    QSqlDatabase db = framework::app().database->connection();
    store::sql::exec(db, "INSERT INTO executors VALUES (1, 'Петрова Анна')");
    store::sql::exec(db, "INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 3, -1)");
    store::sql::exec(db, "INSERT INTO executors_procedures VALUES (1, 1)");
    store::sql::exec(db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01')");
    // Dialogs that a form opens by itself are closed at once.
    framework::DialogRunner::setHandler([](QDialog &) { return int(QDialog::Rejected); });

    const QStringList forms = framework::app().forms.names();
    ASSERT_FALSE(forms.isEmpty());
    for (const QString &name : forms) {
        SCOPED_TRACE(name.toStdString());
        framework::kurform *form = framework::app().forms.open(name);
        settle();
        if (!form)
            continue; // a dialog-like form that has already closed
        QStringList missing;
        int seen = 0;
        nameless(QAccessible::queryAccessibleInterface(form), missing, seen);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_GT(seen, 0) << "a form without any button";
        if (QMdiSubWindow *sub = subWindow(name))
            sub->close();
        else
            form->close();
        settle();
    }
}

TEST_F(Accessibility, EveryViewOfAPatientHasNamesOnEveryButtonAndField)
{
    start();
    QSqlDatabase db = framework::app().database->connection();
    store::sql::exec(db, "INSERT INTO executors VALUES (1, 'Петрова Анна')");
    store::sql::exec(db, "INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 3, -1)");
    store::sql::exec(db, "INSERT INTO executors_procedures VALUES (1, 1)");
    store::sql::exec(db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01')");
    store::sql::exec(db,
        "INSERT INTO patients VALUES (1, 'Иванов Иван Иванович', '2012-02-01 00:00:00', '2012-02-20 23:59:00', "
        "'коммерческая')");
    store::sql::exec(db, "INSERT INTO patients_procedures VALUES (1, 1, 5, 'каждый день')");
    store::sql::exec(db, "INSERT INTO schedule VALUES ('2012-02-03 09:00:00', 1, 1, 1, 30, 0)");
    framework::DialogRunner::setHandler([](QDialog &) { return int(QDialog::Rejected); });

    struct View
    {
        const char *name;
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

TEST_F(Accessibility, TheBoardsPageTabsArePageTabsNamedByTheirCaptionsAndSelectedWhenShown)
{
    start();
    QSqlDatabase db = framework::app().database->connection();
    store::sql::exec(db, "INSERT INTO executors VALUES (1, 'Петрова Анна'), (2, 'Иванов Пётр')");
    store::sql::exec(db, "INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 3, -1)");
    store::sql::exec(db, "INSERT INTO executors_procedures VALUES (1, 1), (2, 1)");
    store::sql::exec(
        db, "INSERT INTO graphics VALUES (1, 1, '09:00', 30, '2012-01-01'), (2, 1, '10:00', 30, '2012-01-01')");
    framework::kurform *board = framework::app().forms.open(QStringLiteral("frmschedule"));
    ASSERT_NE(board, nullptr);
    settle();
    QList<QToolButton *> tabs;
    for (QToolButton *b : board->findChildren<QToolButton *>())
        if (b->property("pageTab").toBool())
            tabs << b;
    ASSERT_EQ(tabs.size(), 2);
    for (QToolButton *tab : tabs) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(tab);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::PageTab);
        EXPECT_EQ(item->text(QAccessible::Name), tab->text());
        EXPECT_EQ(item->state().selected, tab->isChecked());
    }
    EXPECT_TRUE(tabs[0]->text().contains(QStringLiteral("Массаж (3)")));
}
