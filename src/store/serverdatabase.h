// The program's database on a PostgreSQL server: opening it for a run, and the administrator's making of the
// schema with its group roles. Every failure comes as a store::Error whose message tells the user what happened
// and what to do, the server's own text in its detail for the error log.
#pragma once

#include "store/database.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace store {

// Asks the person at the workstation for a user name and a password when the server wants ones that the
// connection string and ~/.pgpass do not give, or refused the ones given. `server` names the server as the
// user knows it; `refusal` says why it asks again (empty at the first ask). Fills the two and returns true, or
// returns false to give the opening up.
using ServerLoginAsk
    = std::function<bool(const QString &server, const QString &refusal, QString &user, QString &password)>;

struct ServerOpening
{
    QString conninfo; // a libpq connection string without a password
    ServerLoginAsk askLogin; // none: a refused login ends the opening
    // The administrator's --create-schema: the program's tables are made or widened. Otherwise a schema that
    // is missing or older than the program is refused (ServerSchemaOutdated), and nothing is created.
    bool makeSchema = false;
};

// The group roles the schema grants its rights to: the staff book and edit, the administrators may also change
// the tables and run the administrator's commands.
inline constexpr const char *StaffRole = "virando_staff";
inline constexpr const char *AdminRole = "virando_admin";

// The oldest server version the program works with, as the server numbers it.
inline constexpr int OldestServerVersion = 120000;

// Opens the database named by the connection string. Throws store::Error: OpeningCancelled when the user gave
// the login up, otherwise with the message for the user.
std::unique_ptr<Database> openServerDatabase(const ServerOpening &opening, DatabaseOptions options = {});

// After the tables are defined on a database opened with makeSchema: makes the group roles when missing, gives
// the schema's tables to the administrators and grants the staff what they need. Returns what it did, a line
// each, for the terminal.
QStringList grantServerRoles(Database &database);

// The server of a connection string as the user knows it: its host, or "этот компьютер" for a local socket.
QString serverName(const QString &conninfo);

} // namespace store
