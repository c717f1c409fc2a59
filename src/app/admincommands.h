// The administrator's commands on the database server of the run: making or widening the schema, and copying a
// clinic's data between a SQLite file and the server. They print what they do and end; no window but the login.
#pragma once

#include "app/commandline.h"
#include "store/serverdatabase.h"

#include <QString>
#include <QTextStream>

#include <optional>

namespace app {

// Runs the command on the server named by `server` (--server) or by data/server.conf under `workDir`; what it
// does goes to `out`, why it failed to `err`. Returns the run's exit code: 0 done, 1 failed, 2 wrongly asked.
int runAdminCommand(const AdminCommand &command, const QString &workDir, const std::optional<QString> &server,
    const store::ServerLoginAsk &askLogin, QTextStream &out, QTextStream &err);

} // namespace app
