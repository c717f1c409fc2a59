// Fixture of the shell's tests: the program started on 2 February 2012 in an empty temporary directory,
// prompts scripted, and the menu bar clicked as a person would.
#pragma once

#include "app/backgroundarea.h"
#include "app/mainwindow.h"
#include "app/mmenu.h"
#include "app/startup.h"
#include "app/titleform.h"
#include "framework/appcontext.h"
#include "framework/kurform.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace shelltest {

inline const QDate Today(2012, 2, 2);

// A form with nothing on it but its name, standing in for the form a pad opens.
class StandInForm : public framework::kurform
{
public:
    explicit StandInForm(const QString &name, std::function<void()> onClose = {})
        : framework::kurform(name), m_onClose(std::move(onClose))
    {
        setCaption(name);
        resize(320, 200);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_onClose)
            m_onClose();
        framework::kurform::closeEvent(event);
    }

private:
    std::function<void()> m_onClose;
};

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override
    {
        startup.shutdown();
        // Stand-ins registered by one test must not open for the next.
        framework::app().forms = framework::FormRegistry();
    }

    void start() { startup.start(Today, dir.path()); }

    app::MainWindow *window() const { return startup.mainWindow(); }
    QMenuBar *bar() const { return window()->menuBar(); }
    QAction *pad(const QString &name) const { return startup.menu()->pad(name); }

    // Lets queued work and deferred deletions run, as the event loop would between two user actions.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A click on the pad where it lies on the bar.
    void clickPad(const QString &name)
    {
        QAction *action = pad(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        const QRect where = bar()->actionGeometry(action);
        ASSERT_FALSE(where.isEmpty()) << name.toStdString() << " is not on the bar";
        QTest::mouseClick(bar(), Qt::LeftButton, Qt::NoModifier, where.center());
        settle();
    }

    int openWindows(const QString &formName) const
    {
        int n = 0;
        for (QMdiSubWindow *sub : window()->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == formName && !sub->isHidden())
                ++n;
        return n;
    }

    QMdiSubWindow *subWindow(const QString &formName) const
    {
        for (QMdiSubWindow *sub : window()->mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == formName)
                return sub;
        return nullptr;
    }

    void standIn(const QString &formName, std::function<void()> onClose = {})
    {
        framework::app().forms.add(formName, [formName, onClose] { return new StandInForm(formName, onClose); });
    }

    QTemporaryDir dir;
    support::ScriptedPrompter prompts;
    app::Startup startup;
};

} // namespace shelltest
