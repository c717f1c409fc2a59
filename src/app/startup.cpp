// Start-up `main` and shutdown, in the order the run depends on.
#include "app/startup.h"

#include "app/backgroundarea.h"
#include "app/mainwindow.h"
#include "app/mmenu.h"
#include "app/titleform.h"
#include "board/registration.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/registration.h"
#include "framework/appcontext.h"
#include "framework/logindialog.h"
#include "framework/openingprogress.h"
#include "framework/prompter.h"
#include "framework/unsavededits.h"
#include "store/database.h"
#include "store/databasefile.h"
#include "store/error.h"
#include "store/serverconfig.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QTranslator>

#include <memory>

namespace app {

Startup::Startup() = default;

Startup::~Startup()
{
    shutdown();
}

QString Startup::databasePath(const QString &workDir)
{
    return QDir(workDir).filePath(QStringLiteral("data/virando.db"));
}

bool Startup::start(const QDate &today, const QString &workDir)
{
    if (m_started)
        shutdown();

    // 1. Nothing of an earlier run stays open.
    framework::app().mdiArea = nullptr;
    framework::app().database = nullptr;
    framework::app().formsChanged = nullptr;

    // 2. The forms the menu opens join the registry.
    board::registerForms(framework::app().forms);
    forms::registerForms(framework::app().forms);

    // 3. Environment: day.month.four-digit-year dates and a 24-hour clock in every control; Qt's own
    // dialogs in Russian; the run ends through the exit pad only, never because a last window closed.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_translator = std::make_unique<QTranslator>();
    if (m_translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_translator.get());
    else
        m_translator.reset();
    m_quitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);

    // 4. The error handler.
    m_previousHandler = framework::setErrorHandler(&framework::ErrLog);

    // A server named for the run, when this version cannot work on one: the run ends before data/ is touched.
    // The shared database, opened (and made, with its nine tables) before anything reads it. Without it
    // there is nothing to work on: the user is told why, and the run ends here.
    if (!openDatabase(workDir, today)) {
        undoEnvironment();
        return false;
    }
    framework::app().database = m_database.get();

    // 6-7. The global values.
    clinic::globals().reset(today);

    // 8. The splash window; it lives on by itself until its click or its timer.
    m_window = std::make_unique<MainWindow>();
    m_splash = std::make_unique<TitleForm>(m_window.get());
    m_splash->show();

    // 9. The main window.
    m_window->dress();
    framework::app().mdiArea = m_window->mdiArea();

    // 10. The bar as it was is kept aside; the builder makes the program's own.
    QMenuBar *bar = m_window->menuBar();
    m_savedPads = bar->actions();
    m_menu = new mmenu(bar, *m_database);
    framework::app().formsChanged = [menu = m_menu] { menu->refresh(); };
    QObject::connect(m_window->mdiArea(), &QMdiArea::subWindowActivated, m_menu, [menu = m_menu] { menu->refresh(); });

    // The session's end asks about edits in progress as the exit pad does.
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, m_window.get(),
        [](QSessionManager &manager) {
            if (!framework::unsaved::anyFormHoldsEdit())
                return;
            const bool mayAsk = manager.allowsInteraction();
            const bool mayEnd = sessionMayEnd(mayAsk);
            if (mayAsk)
                manager.release();
            if (!mayEnd)
                manager.cancel();
        },
        Qt::DirectConnection);

    // The frame takes the whole screen; without a window manager to maximise it, its size says so itself.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(screen->availableGeometry());
    m_window->showMaximized();
    m_splash->raise();
    // Old entries of the journal leave it in short steps between the user's events.
    if (!m_database->isReadOnly())
        m_journalMover.start(*m_database, today);
    m_started = true;
    return true;
}

bool Startup::openDatabase(const QString &workDir, const QDate &today)
{
    const QString attention = QStringLiteral("Внимание!");
    store::DatabaseOptions options = m_databaseOptions;
    // While another program holds the file, a progress window says so and how long the wait may last, until the
    // file opens, the wait is given up or the user cancels it. The window comes up at the first try that finds
    // the file held and is repainted between the short tries.
    std::unique_ptr<framework::OpeningProgress> waitWindow;
    int waited = 0;
    options.waiting = [&waitWindow, &waited](int waitedMs, int boundMs) {
        if (!waitWindow) {
            waitWindow = std::make_unique<framework::OpeningProgress>(
                QStringLiteral("Файл базы данных занят другой программой. Программа ждет, пока он освободится "
                               "(не дольше %1 с)...")
                    .arg((boundMs + 999) / 1000),
                boundMs, 0);
            // Nothing is written before the file opens: the start may be given up at any try.
            waitWindow->allowCancel(QStringLiteral("Отмена"));
        }
        waitWindow->advance(waitedMs - waited);
        waited = waitedMs;
        QCoreApplication::processEvents();
    };
    options.cancelled = [&waitWindow] { return waitWindow && waitWindow->cancelled(); };
    // A large file is checked whole after the window is up: damage it finds makes the database read-only from
    // then on, and the user is told as at a start that found it.
    // A check that ends before the start has told the reason is not told twice.
    auto told = std::make_shared<QString>();
    options.checked = [attention, told, chained = std::move(options.checked)](const QString &readOnlyReason) {
        if (!readOnlyReason.isEmpty() && readOnlyReason != *told) {
            *told = readOnlyReason;
            framework::prompter().ask(readOnlyReason, attention, framework::Buttons::Ok, framework::Icon::Warning);
        }
        if (chained)
            chained(readOnlyReason);
    };
    // A file of an older build is brought up to date once, in a window that says what is being done: making an
    // index of millions of rows takes seconds.
    auto widenWindow = std::make_shared<std::unique_ptr<framework::OpeningProgress>>();
    options.widening = [widenWindow, chained = std::move(options.widening)](const QString &step) {
        if (!*widenWindow) {
            *widenWindow = std::make_unique<framework::OpeningProgress>(step, 2, 0);
            (*widenWindow)->advance();
        }
        (*widenWindow)->setLabel(step);
        // The file is being written: the window is repainted, but no input reaches the program's windows.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (chained)
            chained(step);
    };
    // Also while one step runs: an index of millions of rows takes seconds.
    options.wideningGoesOn = [chained = std::move(options.wideningGoesOn)] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (chained)
            chained();
    };
    // A first start makes the file whole, with its tables, before the file takes its place.
    options.prepareNew = [](store::Database &made) { clinic::defineTables(made); };
    // The day's copy of the file is taken behind the window, which works meanwhile: a large file does not keep the
    // start waiting, and that copy's check is the large file's. A file that is not written (damaged, read-only)
    // has nothing new to keep.
    DailyBackup::into(options, databasePath(workDir), today);
    try {
        m_database = openStore(workDir, std::move(options));
    } catch (const store::Error &error) {
        waitWindow.reset();
        // The user gave up the wait: he knows why the run does not start.
        if (error.number() == store::OpeningCancelled)
            return false;
        // The user is told what happened and what to do; the technical reason goes to the error log.
        if (!error.detail().isEmpty())
            framework::logError(error.number(), error.detail(), error.statement(), error.line(),
                error.routine().isEmpty() ? QStringLiteral("main") : error.routine());
        framework::prompter().ask(error.message(), attention, framework::Buttons::Ok, framework::Icon::Warning);
        return false;
    }
    waitWindow.reset();
    try {
        clinic::defineTables(*m_database);
        widenWindow->reset();
    } catch (const store::Error &error) {
        widenWindow->reset();
        m_database.reset();
        // A file of an older build that lacks a table or an index on a disk with no room left.
        if (error.number() == store::DiskFull) {
            framework::logError(
                error.number(), error.detail(), error.statement(), error.line(), QStringLiteral("main"));
            framework::prompter().ask(store::databasefile::noRoomToOpen(databasePath(workDir)), attention,
                framework::Buttons::Ok, framework::Icon::Warning);
            return false;
        }
        // The server's tables are missing or older than the program, or the login may not read them: the
        // administrator has something to do, and the user is told what.
        if (error.number() == store::ServerSchemaOutdated || error.number() == store::ServerRefused) {
            framework::logError(
                error.number(), error.message(), error.statement(), error.line(), QStringLiteral("main"));
            framework::prompter().ask(error.message(), attention, framework::Buttons::Ok, framework::Icon::Warning);
            return false;
        }
        framework::handleError(error.number(), error.message(), error.statement(), error.line(),
            error.routine().isEmpty() ? QStringLiteral("main") : error.routine());
        return false;
    }
    if (m_database->isReadOnly() && m_database->readOnlyReason() != *told) {
        *told = m_database->readOnlyReason();
        framework::prompter().ask(*told, attention, framework::Buttons::Ok, framework::Icon::Warning);
    }
    return true;
}

bool Startup::sessionMayEnd(bool mayAsk)
{
    if (!framework::unsaved::anyFormHoldsEdit())
        return readyToEnd();
    return mayAsk && readyToEnd();
}

std::unique_ptr<store::Database> Startup::openStore(const QString &workDir, store::DatabaseOptions options)
{
    const store::ServerSetting server = store::chooseServer(workDir, m_server);
    m_onFile = !server.named();
    if (m_onFile)
        return std::make_unique<store::Database>(databasePath(workDir), std::move(options));
    if (!server.usable())
        throw store::Error(store::ServerRefused, server.error, QStringLiteral("server"));
    store::ServerOpening opening;
    opening.conninfo = server.conninfo;
    opening.askLogin = m_askLogin;
    return store::openServerDatabase(opening, std::move(options));
}

bool Startup::askLoginInDialog(const QString &server, const QString &refusal, QString &user, QString &password)
{
    if (!refusal.isEmpty())
        framework::prompter().ask(
            refusal, QStringLiteral("Вход на сервер базы данных"), framework::Buttons::Ok, framework::Icon::Warning);
    framework::LoginDialog dialog(server, user);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.userName();
    password = dialog.password();
    return true;
}

int Startup::run()
{
    // 11.
    return QCoreApplication::exec();
}

void Startup::shutdown()
{
    if (!m_started)
        return;
    m_started = false;
    framework::app().formsChanged = nullptr;
    m_journalMover.stop();

    // 12. The bar gets back the pads it had.
    QMenuBar *bar = m_window->menuBar();
    delete m_menu;
    m_menu = nullptr;
    for (QAction *action : bar->actions())
        bar->removeAction(action);
    bar->addActions(m_savedPads);
    m_savedPads.clear();

    // Forms still open close with the main window; their sessions discard what was not saved.
    framework::app().mdiArea = nullptr;
    m_splash.reset();
    m_window.reset();
    framework::app().database = nullptr;
    m_database.reset();

    undoEnvironment();
}

void Startup::undoEnvironment()
{
    // 14. The run time's own handling applies again.
    framework::setErrorHandler(std::move(m_previousHandler));
    m_previousHandler = nullptr;

    QApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
}

} // namespace app
