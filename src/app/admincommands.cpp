// The administrator's commands: each opens the server as its administrator, does its work in the server's
// transactions and says in Russian what it did or why it could not.
#include "app/admincommands.h"

#include "app/startup.h"
#include "clinic/tables.h"
#include "store/backup.h"
#include "store/copy.h"
#include "store/error.h"
#include "store/serverconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace app {

namespace {

// The schema made or widened to this version of the program, with its group roles.
int createSchema(const store::ServerOpening &opening, QTextStream &out)
{
    // The opening carries makeSchema from runAdminCommand, so the administrator's login comes
    // before any table is touched.
    std::unique_ptr<store::Database> db = store::openServerDatabase(opening);
    // A read-only opening cannot take new tables. The reason is thrown rather than printed, so
    // that the catch in runAdminCommand reports it like any other refusal and the run ends with 1.
    if (db->isReadOnly())
        throw store::Error(store::ServerRefused, db->readOnlyReason(), QStringLiteral("create-schema"));
    // Tables come before roles, so the grants run on a database whose tables are already defined.
    clinic::defineTables(*db);
    for (const QString &line : store::grantServerRoles(*db))
        out << line << '\n';
    out << QStringLiteral("Таблицы программы в базе данных %1 готовы к работе.").arg(db->path()) << '\n';
    return 0;
}

// Turns a copy's outcome into the exit code for both directions. A copy refused with two lines
// prints the heading and those two lines, indented, to `err` and gives 1; copyFromServer takes
// that 1 as the sign to remove its file.
int copied(const store::CopyOutcome &outcome, QTextStream &err)
{
    if (outcome.done)
        return 0;
    err << QStringLiteral("Не приняты:") << '\n';
    for (const QString &line : outcome.refused)
        err << QStringLiteral("  ") << line << '\n';
    return 1;
}

// A clinic's file into the server's empty tables, made or widened first.
int copyToServer(const store::ServerOpening &opening, const QString &file, QTextStream &out, QTextStream &err)
{
    // Tested before anything is opened, so a mistyped name ends with 2 without a login being
    // asked. A directory of that name fails the test as well.
    if (!QFileInfo(file).isFile()) {
        err << QStringLiteral("Файла базы данных %1 нет.").arg(QDir::toNativeSeparators(file)) << '\n';
        return 2;
    }
    // The file is opened and its tables widened before the server is reached: a file that cannot
    // be opened ends the command with the server untouched.
    store::Database from(file);
    clinic::defineTables(from);
    std::unique_ptr<store::Database> to = store::openServerDatabase(opening);
    if (to->isReadOnly())
        throw store::Error(store::ServerRefused, to->readOnlyReason(), QStringLiteral("copy-to-server"));
    clinic::defineTables(*to);
    // Granted here too, so the copy does not depend on an earlier --create-schema. The lines that
    // createSchema prints are dropped.
    store::grantServerRoles(*to);
    out << QStringLiteral("Перенос из файла %1 в базу данных %2:").arg(QDir::toNativeSeparators(file), to->path())
        << '\n';
    // QTextStream holds its text back, so the heading and each progress line are flushed to be
    // seen while the copy is still running.
    out.flush();
    return copied(store::copyDatabase(from, *to,
                      [&out](const QString &line) {
                          out << QStringLiteral("  ") << line << '\n';
                          out.flush();
                      }),
        err);
}

// The server's data into a new file: a portable copy, and a way back from the server.
int copyFromServer(const store::ServerOpening &opening, const QString &file, QTextStream &out, QTextStream &err)
{
    // This refusal also protects the user's data: the clean-up below deletes `file` after a failed
    // copy, which must never be a file that stood there before the command.
    if (QFileInfo::exists(file)) {
        err << QStringLiteral("Файл %1 уже есть: копия с сервера записывается только в новый файл.")
                   .arg(QDir::toNativeSeparators(file))
            << '\n';
        return 2;
    }
    // Read as any workstation reads it: the server's schema is not changed by a copy from it.
    store::ServerOpening reading = opening;
    // runAdminCommand sets this to true for every command, and only this local copy of the opening
    // turns it off.
    reading.makeSchema = false;
    // Unlike the other two commands, this one accepts a read-only opening, because the server is
    // the source here.
    std::unique_ptr<store::Database> from = store::openServerDatabase(reading);
    clinic::defineTables(*from);
    store::DatabaseOptions options;
    options.prepareNew = [](store::Database &made) { clinic::defineTables(made); };
    // Held by pointer so that the clean-up can close the database before this function ends.
    auto to = std::make_unique<store::Database>(file, options);
    clinic::defineTables(*to);
    out << QStringLiteral("Копия базы данных %1 в файл %2:").arg(from->path(), QDir::toNativeSeparators(file)) << '\n';
    out.flush();
    int code = 1;
    try {
        code = copied(store::copyDatabase(*from, *to,
                          [&out](const QString &line) {
                              out << QStringLiteral("  ") << line << '\n';
                              out.flush();
                          }),
            err);
    } catch (...) {
        // The database is closed before its file is removed, since Windows does not delete an open
        // file. A half-made file left behind would also make the next attempt stop at the check
        // for an existing file.
        to.reset();
        QFile::remove(file);
        throw;
    }
    // A copy that was refused without throwing is cleaned up the same way, so only a code of 0
    // leaves a file meant to be kept.
    if (code != 0) {
        to.reset();
        QFile::remove(file);
    }
    return code;
}

// The checked copy of the file under the working directory; a server's database is backed up by its own tools.
int backupFile(const store::ServerSetting &setting, const QString &workDir, const QString &file, QTextStream &out,
    QTextStream &err)
{
    // Only the name is tested, not usable(): a server named with a faulty setting still means that
    // the local file is not the database of this run.
    if (setting.named()) {
        err << QStringLiteral("База данных программы на сервере: ее резервную копию делают средствами сервера "
                              "(pg_dump), как сказано в руководстве.")
            << '\n';
        return 2;
    }
    const QString source = Startup::databasePath(workDir);
    if (!QFileInfo(source).isFile()) {
        err << QStringLiteral("Файла базы данных %1 нет.").arg(QDir::toNativeSeparators(source)) << '\n';
        return 2;
    }
    const store::Result r = store::backup::copyFile(source, file);
    if (!r) {
        err << QStringLiteral("Не удалось сделать резервную копию базы данных: %1").arg(r.message) << '\n';
        return 1;
    }
    // `file` may be relative to the current directory, so the message gives its full path.
    out << QStringLiteral("Резервная копия базы данных %1 записана в файл %2 и проверена.")
               .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()))
        << '\n';
    return 0;
}

} // namespace

// Backup is settled first because its condition is the reverse of the others': it refuses a named
// server, while the remaining commands need one. Wrong requests return 2 before any connection is
// tried; a store::Error raised later becomes a message and 1, and other exceptions pass through to
// the caller.
int runAdminCommand(const AdminCommand &command, const QString &workDir, const std::optional<QString> &server,
    const store::ServerLoginAsk &askLogin, QTextStream &out, QTextStream &err)
{
    const store::ServerSetting setting = store::chooseServer(workDir, server);
    if (command.kind == AdminCommand::Kind::Backup)
        return backupFile(setting, workDir, command.file, out, err);
    if (!setting.named()) {
        err << QStringLiteral("Команды администратора работают с сервером базы данных: назовите его в файле "
                              "data/server.conf или параметром --server.")
            << '\n';
        return 2;
    }
    if (!setting.usable()) {
        err << setting.error << '\n';
        return 2;
    }
    store::ServerOpening opening;
    opening.conninfo = setting.conninfo;
    opening.askLogin = askLogin;
    opening.makeSchema = true;
    try {
        switch (command.kind) {
        case AdminCommand::Kind::CreateSchema:
            return createSchema(opening, out);
        case AdminCommand::Kind::CopyToServer:
            return copyToServer(opening, command.file, out, err);
        case AdminCommand::Kind::CopyFromServer:
            return copyFromServer(opening, command.file, out, err);
        // Backup has already returned above and None names no work, so both end with 2.
        case AdminCommand::Kind::Backup:
        case AdminCommand::Kind::None:
            break;
        }
        return 2;
    } catch (const store::Error &error) {
        // A cancelled login is the user's own choice, so it gets its own text without the server's
        // answer, though the exit code is still 1.
        if (error.number() == store::OpeningCancelled) {
            err << QStringLiteral("Вход на сервер отменен: ничего не сделано.") << '\n';
            return 1;
        }
        err << error.message() << '\n';
        if (!error.detail().isEmpty())
            err << QStringLiteral("Ответ сервера: ") << error.detail() << '\n';
        return 1;
    }
}

} // namespace app
