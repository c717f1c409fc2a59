// The program's command line: `--help`, `--version`, and the routines that a run may be asked to start once
// the main window is shown (routines that no menu pad reaches, started for instance from a desktop shortcut).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace app {

// One option that runs a routine after the main window has been shown.
struct StartOption
{
    QString name; // the long option, without the dashes
    QString description; // shown by --help, in Russian
    std::function<void()> run;
};

// The options the program knows beside --help and --version, in the order their routines run.
std::vector<StartOption> startOptions();

// The administrator's commands: run instead of the program's windows, on the database server of the run.
struct AdminCommand
{
    enum class Kind
    {
        None,
        CreateSchema, // --create-schema
        CopyToServer, // --copy-to-server FILE
        CopyFromServer, // --copy-from-server FILE
        Backup // --backup FILE: a checked copy of the database file
    };
    Kind kind = Kind::None;
    QString file; // the SQLite file of a copy
};

struct CommandLine
{
    enum class Outcome
    {
        Run,
        Exit,
        Error
    };
    Outcome outcome = Outcome::Run;
    int exitCode = 0;
    QString output; // what --help, --version or an error prints
    std::vector<std::function<void()>> afterShow; // the routines asked for, in order
    std::optional<QString> server; // --server: the connection string of this run's database server
    AdminCommand admin; // an administrator's command, run instead of the windows
};

// Reads the arguments (argv[0] first) against the given options; nothing is printed or run here.
CommandLine parseCommandLine(const QStringList &arguments, const std::vector<StartOption> &options);

} // namespace app
