// Fixture of the forms' tests: a fresh database with the nine tables and other workstations on it, scripted
// prompts, scripted modal dialogs (each shown dialog is handed to the next step of the script), rows made in
// one call, and the global period kept apart from other tests.
#pragma once

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/addoptionform.h"
#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"
#include "framework/searchclass.h"
#include "framework/searchform.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/modeltesters.h"
#include "support/ninetables.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <deque>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <utility>

// Readable values in failure messages.
inline void PrintTo(const QDate &d, std::ostream *os)
{
    *os << (d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")).toStdString() : std::string("(empty date)"));
}
inline void PrintTo(const QDateTime &d, std::ostream *os)
{
    *os << (d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toStdString() : std::string("(empty)"));
}
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace formstest {

class FormsTest : public support::NineTablesTest
{
protected:
    using Step = std::function<int(QDialog &)>;

    // Every workstation waits for a lock held elsewhere as long as the program does.
    FormsTest() : NineTablesTest(QStringLiteral("virando.db"), store::DatabaseOptions().busyTimeoutMs) { }
    // On the given engine: on a server the test's own database there.
    explicit FormsTest(const support::Engine &engine)
        : NineTablesTest(engine, QStringLiteral("virando.db"), store::DatabaseOptions().busyTimeoutMs)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        framework::app().database = db.get();
        savedGlobals = clinic::globals();
        framework::DialogRunner::setHandler([this](QDialog &dialog) {
            ++dialogsShown;
            if (steps.empty()) {
                ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString() << " \""
                              << dialog.windowTitle().toStdString() << '"';
                return int(QDialog::Rejected);
            }
            Step step = std::move(steps.front());
            steps.pop_front();
            // Shown as exec() shows it, so that closing it through its window works as for a person.
            dialog.show();
            const int result = step(dialog);
            if (dialog.isVisible())
                dialog.hide();
            return result;
        });
    }

    void TearDown() override
    {
        framework::DialogRunner::setHandler({});
        EXPECT_TRUE(steps.empty()) << steps.size() << " scripted dialog(s) never shown";
        clinic::globals() = savedGlobals;
        framework::app().database = nullptr;
    }

    // The next modal dialog shown is handed to the step, shown; the step's result is what the dialog returns.
    void expectDialog(Step step) { steps.push_back(std::move(step)); }

    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The add dialog answered with the given option, then "Добавить".
    void expectAddOption(int option)
    {
        expectDialog([option](QDialog &d) {
            auto *options = qobject_cast<framework::addoptionform *>(&d);
            EXPECT_NE(options, nullptr) << "the add dialog";
            if (!options)
                return int(QDialog::Rejected);
            click(option == 1 ? options->opt1 : options->opt2);
            click(options->cmdAdd);
            return d.result();
        });
    }

    // The search dialog: one condition on a field, then "Поиск"; or "Все" when no field is named.
    void expectSearch(const QString &field = {}, const QString &op = {}, const QString &value = {})
    {
        expectDialog([=](QDialog &d) {
            auto *s = qobject_cast<framework::searchform *>(&d);
            EXPECT_NE(s, nullptr) << "the search dialog first";
            if (!s)
                return int(QDialog::Rejected);
            if (field.isEmpty()) {
                click(s->cmdAll);
                return d.result();
            }
            framework::searchclass *c = s->Searchclass1;
            c->cboFields1->setCurrentIndex(c->cboFields1->findText(field, Qt::MatchFixedString));
            c->cboOperators1->setCurrentIndex(c->cboOperators1->findText(op));
            c->txtExpr1->setFocus();
            typeText(c->txtExpr1, value);
            click(s->cmdSearch);
            return d.result();
        });
    }

    // The list window: what it shows is handed to `check`; a click on row `pick` (when given), then closed.
    void expectList(std::function<void(framework::ListWindow &)> check, int pick = -1)
    {
        expectDialog([=](QDialog &d) {
            auto *list = qobject_cast<framework::ListWindow *>(&d);
            EXPECT_NE(list, nullptr) << "the list window after the search";
            if (!list)
                return int(QDialog::Rejected);
            check(*list);
            if (pick >= 0) {
                framework::RecordGrid *grid = list->grid();
                const QRect cell = grid->visualRect(grid->model()->index(pick, firstVisibleColumn(grid)));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            }
            d.close();
            return d.result();
        });
    }

    // Each button clicked while another program holds the file: its handler shows, once, the error box that
    // names its routine.
    void expectEachReportsTheFileInUse(std::initializer_list<std::pair<QPushButton *, QString>> buttons)
    {
        for (const auto &[button, routine] : buttons) {
            SCOPED_TRACE(routine.toStdString());
            prompts.clear();
            // Under the tests' plain application an error that left the handler would come out of the click here.
            click(button);
            ASSERT_EQ(prompts.messages().size(), 1u);
            support::expectErrorBox(
                prompts.last(), routine, QStringLiteral("ERROR:   1700 Запись используется другим пользователем."));
        }
    }

    // The first column a person sees in a grid.
    static int firstVisibleColumn(const framework::RecordGrid *grid)
    {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c) && grid->columnWidth(c) > 0)
                return c;
        }
        return 0;
    }

    // Rows of a register, committed, in the order given; returns their codes.
    QList<qint64> addRows(const QString &table, const QList<QVariantList> &rows)
    {
        store::DataSession session(*db);
        store::Cursor &c = session.open(table);
        c.setBuffering(store::Buffering::OptimisticTable);
        QList<qint64> codes;
        for (const QVariantList &values : rows) {
            c.append();
            const int first = c.fieldIndex(QStringLiteral("code")) == 0 ? 1 : 0;
            for (int i = 0; i < values.size(); ++i)
                c.setValue(first + i, values.at(i));
            codes << (first ? c.value(0).toLongLong() : 0);
        }
        EXPECT_TRUE(c.commit().ok());
        return codes;
    }

    // Shows a window and makes it the active one, so that focus and keys go to it as for a person.
    static void activate(QWidget *window)
    {
        support::testEveryModel(window);
        window->show();
        QApplication::setActiveWindow(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Types a text key by key, as a person does; letters beyond Latin-1 (Cyrillic) included.
    static void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar ch : text) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(widget, char(ch.unicode()));
            } else {
                QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            }
        }
    }

    support::ScriptedPrompter prompts;
    std::deque<Step> steps;
    int dialogsShown = 0;
    clinic::Globals savedGlobals;
};

} // namespace formstest
