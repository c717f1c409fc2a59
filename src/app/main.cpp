// Entry point of the program: start-up on today's date in the working directory, the event loop, shutdown.
#include "app/shellapplication.h"
#include "app/startup.h"

#include <QDate>
#include <QDir>

int main(int argc, char *argv[])
{
    ShellApplication application(argc, argv);
    app::Startup startup;
    if (!startup.start(QDate::currentDate(), QDir::currentPath()))
        return 1;
    const int code = startup.run();
    startup.shutdown();
    return code;
}
