// The copy through SQLite's online backup: the source read under a shared lock in one step, so that a writer
// waits (within its busy timeout) rather than the copy starting over, then the copy's integrity checked.
#include "store/backup.h"

#include "store/databasefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace store::backup {

namespace {

struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

// How long the copy waits for a writer's commit to end before it reads.
constexpr int BusyWaitMs = 5000;

Result failed(int number, const QString &reason, const QString &detail)
{
    Result r = Result::failure(number, reason, QStringLiteral("backup"));
    r.detail = detail;
    return r;
}

Result fromCode(int code, sqlite3 *db, const QString &target)
{
    const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    const QString folder = databasefile::nativePath(QFileInfo(target).absolutePath());
    switch (code & 0xff) {
    case SQLITE_FULL:
        return failed(DiskFull, QStringLiteral("на диске нет места для копии в папке %1.").arg(folder), detail);
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
        return failed(
            FileReadOnly, QStringLiteral("в папку %1 нельзя записать копию (%2).").arg(folder, detail), detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return failed(
            FileInUse, QStringLiteral("файл базы данных долго занят другой программой (%1).").arg(detail), detail);
    default:
        return failed(GeneralFailure, QStringLiteral("ошибка при копировании (%1).").arg(detail), detail);
    }
}

// The first problem the integrity check finds in the copy; empty when it is whole.
QString damage(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString problem;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const QString said = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (said != QLatin1String("ok"))
            problem = said;
    } else {
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return problem;
}

Result copyInto(const QString &source, const QString &made)
{
    Handle from, to;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return failed(GeneralFailure,
            QStringLiteral("файл базы данных %1 не открывается (%2).")
                .arg(databasefile::nativePath(source), QString::fromUtf8(sqlite3_errstr(rc))),
            QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_busy_timeout(from.db, BusyWaitMs);
    rc = sqlite3_open_v2(
        QFile::encodeName(made).constData(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return fromCode(rc, to.db, made);
    sqlite3_backup *copy = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!copy)
        return fromCode(sqlite3_errcode(to.db), to.db, made);
    // A few megabytes a step, the file's lock let go between steps, so that other workstations' commits do not
    // wait for the whole copy. A commit by anyone else between two steps makes the copy start again, so what is
    // written is still the file at one moment; after a few such restarts the rest goes in one step.
    constexpr int PagesPerStep = 1024;
    constexpr int RestartsBeforeOneStep = 4;
    int restarts = 0;
    int left = -1;
    do {
        rc = sqlite3_backup_step(copy, restarts < RestartsBeforeOneStep ? PagesPerStep : -1);
        const int remaining = sqlite3_backup_remaining(copy);
        if (left >= 0 && remaining > left)
            ++restarts;
        left = remaining;
        if (rc == SQLITE_OK)
            sqlite3_sleep(5);
    } while (rc == SQLITE_OK);
    const int finished = sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        return fromCode(rc, rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? from.db : to.db, made);
    if (finished != SQLITE_OK)
        return fromCode(finished, to.db, made);
    if (const QString problem = damage(to.db); !problem.isEmpty())
        return failed(
            GeneralFailure, QStringLiteral("копия не прошла проверку целостности (%1).").arg(problem), problem);
    return Result::success();
}

} // namespace

QString dailyName(const QDate &day)
{
    return QStringLiteral("virando-%1.db").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

Result copyFile(const QString &source, const QString &target)
{
    const QString made = target + QStringLiteral(".part");
    QFile::remove(made);
    Result r = copyInto(source, made);
    if (r && QFile::exists(target) && !QFile::remove(target))
        r = failed(FileReadOnly,
            QStringLiteral("прежний файл %1 нельзя заменить.").arg(databasefile::nativePath(target)), target);
    if (r && !QFile::rename(made, target))
        r = failed(
            FileReadOnly, QStringLiteral("копию нельзя назвать %1.").arg(databasefile::nativePath(target)), target);
    if (!r)
        QFile::remove(made);
    return r;
}

Result daily(const QString &source, const QString &folder, const QDate &today, int kept, bool *made)
{
    if (made)
        *made = false;
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return failed(
            FileReadOnly, QStringLiteral("папку %1 нельзя создать.").arg(databasefile::nativePath(folder)), folder);
    const QString target = dir.filePath(dailyName(today));
    if (!QFile::exists(target)) {
        if (Result r = copyFile(source, target); !r)
            return r;
        if (made)
            *made = true;
    }
    // The names order as the days do: the oldest come first.
    static const QRegularExpression daily(QStringLiteral("^virando-\\d{4}-\\d{2}-\\d{2}\\.db$"));
    QStringList copies;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        if (daily.match(name).hasMatch())
            copies << name;
    }
    for (qsizetype i = 0; i + kept < copies.size(); ++i)
        dir.remove(copies.at(i));
    return Result::success();
}

} // namespace store::backup
