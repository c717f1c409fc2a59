// Which database the program works on: the file data/virando.db, or a PostgreSQL server named by a libpq
// connection string in data/server.conf or, for one run, by --server. The string is checked here; no engine
// is opened.
#pragma once

#include <QString>

#include <optional>

namespace store {

struct ServerSetting
{
    enum class Source
    {
        None, // no server: the database file
        File, // data/server.conf
        CommandLine // --server
    };
    Source source = Source::None;
    QString conninfo; // the connection string, comments and line breaks gone
    QString error; // why the string is refused, in Russian; empty when it may be used

    bool named() const { return source != Source::None; }
    bool usable() const { return named() && error.isEmpty(); }
};

// data/server.conf under the working directory.
QString serverConfigPath(const QString &workDir);

// Why a connection string cannot be used, in Russian; empty when it can. A password is refused (the program
// keeps none: the server's login asks for it, or ~/.pgpass holds it), and so is a parameter libpq does not know.
QString connectionStringProblem(const QString &conninfo);

// The server of this run: the --server string when one was given, otherwise the file's. The file holds the
// string on one or more lines; blank lines and lines starting with # are left out, and a file of nothing else
// names no server.
ServerSetting chooseServer(const QString &workDir, const std::optional<QString> &commandLine);

} // namespace store
