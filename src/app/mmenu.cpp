// The menu builder `mmenu` and the exit routine `vihod`.
#include "app/mmenu.h"

#include "app/guidewindow.h"
#include "clinic/globals.h"
#include "clinic/isgraph.h"
#include "framework/appcontext.h"
#include "framework/errlog.h"
#include "framework/unsavededits.h"
#include "store/datasession.h"
#include "store/error.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenuBar>
#include <QShortcut>

namespace app {

namespace {
const QString Board = QStringLiteral("schedule");
const QString Exit = QStringLiteral("exit");
} // namespace

const std::vector<mmenu::Pad> &mmenu::pads()
{
    static const std::vector<Pad> all {
        {QStringLiteral("doctors"), QStringLiteral("Доктора"), QStringLiteral("frmdoct"), 0},
        {QStringLiteral("procedures"), QStringLiteral("Процедуры"), QStringLiteral("frmproc"), 0},
        {QStringLiteral("executors"), QStringLiteral("Исполнители"), QStringLiteral("frmexec"), 0},
        {QStringLiteral("execproc"), QStringLiteral("Расписание приема"), QStringLiteral("frmexecproc"), 0},
        {QStringLiteral("dates"), QStringLiteral("Ввод дат"), QStringLiteral("frminput"), 0},
        {QStringLiteral("patients"), QStringLiteral("Отдыхающие"), QStringLiteral("frmpatients"), 0},
        {Board, QStringLiteral("Расписание процедур"), QStringLiteral("frmschedule"), 1}, // Alt+А
        {Exit, QStringLiteral("Выход"), QString(), 2}, // Alt+Х
    };
    return all;
}

mmenu::mmenu(QMenuBar *bar, store::Database &database) : QObject(bar), m_bar(bar)
{
    // 1. Every pad goes, whoever put it there; the pads are only taken off the bar, not destroyed.
    for (QAction *action : bar->actions())
        bar->removeAction(action);

    // 2-4. `isgraph`, in a set of open tables of its own that closes the two tables again. When the tables
    // cannot be read (another workstation holding them locked), the error is shown and the board stays
    // unavailable until the timetables form computes the value again.
    clinic::globals().isgraph = false;
    try {
        store::DataSession shared(database, QStringLiteral("mmenu"));
        clinic::globals().isgraph = clinic::computeIsgraph(shared);
    } catch (const store::Error &error) {
        if (!framework::handleError(error.number(), error.message(), error.statement(), error.line(),
                error.routine().isEmpty() ? QStringLiteral("mmenu") : error.routine()))
            throw;
    }

    // 5-6. The pads in order, each with its action.
    for (const Pad &pad : pads()) {
        auto *action = new QAction(pad.marked(), this);
        action->setObjectName(pad.name);
        // An error of the form the pad opens goes to the error handler here, not through the menu's dispatch.
        connect(action, &QAction::triggered, this,
            framework::guarded(QStringLiteral("mmenu.") + pad.name, [this, pad, action] { choose(pad, action); }));
        bar->addAction(action);
        m_actions.push_back(action);
    }
    bar->installEventFilter(this);
    refresh();

    if (QWidget *window = bar->window()) {
        auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
        f10->setObjectName(QStringLiteral("menuKey"));
        f10->setContext(Qt::WindowShortcut);
        connect(f10, &QShortcut::activated, this, &mmenu::enterBar);
        // F1 opens the guide from anywhere in the program's main window.
        auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
        f1->setObjectName(QStringLiteral("guideKey"));
        f1->setContext(Qt::WindowShortcut);
        connect(f1, &QShortcut::activated, window, [window] { showGuide(window); });
    }
}

void mmenu::enterBar()
{
    refresh();
    for (QAction *action : m_actions) {
        if (action->isEnabled()) {
            m_bar->setFocus(Qt::MenuBarFocusReason);
            m_bar->setActiveAction(action);
            return;
        }
    }
}

mmenu::~mmenu()
{
    if (m_bar)
        m_bar->removeEventFilter(this);
}

QAction *mmenu::pad(const QString &name) const
{
    for (QAction *action : m_actions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void mmenu::refresh()
{
    const std::vector<Pad> &all = pads();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Pad &pad = all[i];
        bool unavailable = false;
        if (!pad.form.isEmpty())
            unavailable = framework::isFormOpen(pad.form);
        if (pad.name == Board)
            unavailable = unavailable || !clinic::globals().isgraph;
        m_actions[i]->setEnabled(!unavailable);
    }
}

bool mmenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            refresh();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void mmenu::choose(const Pad &pad, QAction *action)
{
    // The condition once more: a pad chosen from the keyboard may not have been evaluated since.
    refresh();
    if (!action->isEnabled())
        return;
    if (pad.name == Exit) {
        vihod();
        return;
    }
    // Every form is opened without arguments; a form not yet registered opens nothing.
    framework::app().forms.open(pad.form);
    refresh();
}

bool readyToEnd()
{
    // "Отмена", or a save that failed, keeps the program running with its forms as they are.
    if (!framework::unsaved::settleBeforeExit())
        return false;
    // The forms close as through their windows: what they store as they go is stored, their places kept.
    return framework::unsaved::closeAll();
}

void vihod()
{
    if (readyToEnd())
        QCoreApplication::exit(0);
}

} // namespace app
