// Fixture of the forms' tests: a fresh database with the nine tables and other workstations on it, scripted
// prompts, scripted modal dialogs (each shown dialog is handed to the next step of the script), rows made in
// one call, and the global period kept apart from other tests.
#pragma once

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/modeltesters.h"
#include "support/ninetables.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <deque>
#include <functional>
#include <ostream>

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
