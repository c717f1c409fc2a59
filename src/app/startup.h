// Start-up `main` and shutdown: the environment, the error handler, the global values, the splash window,
// the main window and its menu, the event loop, and the undoing of it all in reverse order.
#pragma once

#include "app/dailybackup.h"
#include "app/journalmover.h"
#include "framework/errlog.h"
#include "store/database.h"
#include "store/serverdatabase.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QTranslator;

namespace app {

class MainWindow;
class TitleForm;
class mmenu;

class Startup
{
public:
    Startup();
    ~Startup(); // shuts down when that has not been done
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The database under the working directory.
    static QString databasePath(const QString &workDir);

    // Steps up to the event loop, for the given today, with `data/virando.db` under workDir (created,
    // with its folder, when missing). False when the database cannot be opened: the error has been
    // shown through the error handler and nothing of the start stays in place.
    bool start(const QDate &today, const QString &workDir);
    // How the database is opened by the next start(): busy timeout and how long a held file is waited for.
    void setDatabaseOptions(store::DatabaseOptions options) { m_databaseOptions = std::move(options); }

    // The desktop session is ending: true when it may, once the edits in progress have been asked about (when
    // the session lets the program ask; without that an edit held keeps the session from ending).
    static bool sessionMayEnd(bool mayAsk);

    // The database server of the next start(), named on the command line; without it, data/server.conf names
    // one or none.
    void setServer(std::optional<QString> conninfo) { m_server = std::move(conninfo); }
    // Who asks for the server's user name and password: the login dialog unless replaced.
    void setLoginAsk(store::ServerLoginAsk ask) { m_askLogin = std::move(ask); }
    // The login dialog: true with the user name and the password typed, false when the user cancelled it.
    static bool askLoginInDialog(const QString &server, const QString &refusal, QString &user, QString &password);

    // The event loop: returns when the exit pad has ended it.
    int run();
    // Everything start() did, undone in reverse order: open forms close, discarding what they have not saved.
    void shutdown();

    bool isRunning() const { return m_started; }
    MainWindow *mainWindow() const { return m_window.get(); }
    TitleForm *mainform() const { return m_splash.get(); }
    mmenu *menu() const { return m_menu; }
    store::Database *database() const { return m_database.get(); }
    JournalMover &journalMover() { return m_journalMover; }

private:
    // The environment and the error handler as they were before start().
    void undoEnvironment();

    // The database: opened with the waiting said to the user; false when it cannot be (said already).
    bool openDatabase(const QString &workDir, const QDate &today);
    // The database of the run: the server's when one is named, otherwise the file under the working directory.
    // Throws store::Error as the opening does.
    std::unique_ptr<store::Database> openStore(const QString &workDir, store::DatabaseOptions options);

    bool m_started = false;
    bool m_onFile = false; // the run's database is the file under the working directory
    JournalMover m_journalMover; // stopped before the database goes
    store::DatabaseOptions m_databaseOptions;
    std::optional<QString> m_server;
    store::ServerLoginAsk m_askLogin = askLoginInDialog;
    std::unique_ptr<QTranslator> m_translator;
    bool m_quitOnLastWindowClosed = true;
    framework::ErrorHandler m_previousHandler;
    std::unique_ptr<store::Database> m_database;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<TitleForm> m_splash;
    QList<QAction *> m_savedPads;
    mmenu *m_menu = nullptr;
};

} // namespace app
