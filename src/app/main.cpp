// Entry point of the program: the command line, start-up on today's date in the working directory, the event
// loop, shutdown.
#include "app/admincommands.h"
#include "app/commandline.h"
#include "app/shellapplication.h"
#include "app/startup.h"
#include "framework/errlog.h"

#include <QDate>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

void nameTheProgram()
{
    // The user's settings (where each form stood) are kept under these names.
    QCoreApplication::setOrganizationName(QStringLiteral("virando"));
    QCoreApplication::setApplicationName(QStringLiteral("virando"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VIRANDO_VERSION));
}

} // namespace

int main(int argc, char *argv[])
{
    // The line is read before any window system is reached, so that --help and --version work without a display.
    app::CommandLine line;
    {
        QCoreApplication reader(argc, argv);
        nameTheProgram();
        line = app::parseCommandLine(QCoreApplication::arguments(), app::startOptions());
    }
    if (line.outcome != app::CommandLine::Outcome::Run) {
        std::fputs(
            line.output.toLocal8Bit().constData(), line.outcome == app::CommandLine::Outcome::Error ? stderr : stdout);
        return line.exitCode;
    }

    ShellApplication application(argc, argv);
    nameTheProgram();
    // An administrator's command works on the server and ends; the only window it may show is the login.
    if (line.admin.kind != app::AdminCommand::Kind::None) {
        QTextStream out(stdout), err(stderr);
        return app::runAdminCommand(
            line.admin, QDir::currentPath(), line.server, app::Startup::askLoginInDialog, out, err);
    }
    app::Startup startup;
    startup.setServer(line.server);
    if (!startup.start(QDate::currentDate(), QDir::currentPath()))
        return 1;
    // The routines asked for run from the event loop, once the main window is on the screen; their errors
    // reach the error handler like any other handler's.
    for (const auto &routine : line.afterShow)
        QTimer::singleShot(0, &application, framework::guarded(QStringLiteral("main"), routine));
    const int code = startup.run();
    startup.shutdown();
    return code;
}
