// The copy through SQLite's online backup: the source read in steps under a shared lock let go between them,
// written into a file of its own that nothing else opens, then the copy's integrity checked. Both connections
// keep a small page cache: the copy passes every page once, a cache would only hold memory.
#include "store/backup.h"

#include "store/databasefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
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
// A copy that is asked between steps waits for a held file in short waits, so that it can be given up soon.
constexpr int PacedBusyWaitMs = 200;
// About a megabyte a step: a step is over in a moment on a local disk and well within others' busy wait on a
// slow share.
constexpr int PagesPerStep = 256;
// The page cache of each connection of the copy, in KiB.
constexpr int CacheKiB = 128;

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

// The first problem the integrity check finds in the copy; empty when it is whole. `interrupted` tells a check
// given up by the progress handler.
QString damage(sqlite3 *db, bool &interrupted)
{
    interrupted = false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString problem;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const QString said = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        if (said != QLatin1String("ok")) {
            // The finding without the line that names the schema heading it.
            QStringList lines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("*** in database")); });
            problem = lines.isEmpty() ? said : lines.first();
        }
    } else {
        interrupted = (rc & 0xff) == SQLITE_INTERRUPT;
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return problem;
}

void configure(sqlite3 *db, const char *more = nullptr)
{
    const QByteArray cache = "PRAGMA cache_size=-" + QByteArray::number(CacheKiB);
    sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr);
    if (more)
        sqlite3_exec(db, more, nullptr, nullptr, nullptr);
}

Result givenUp()
{
    return failed(CopyGivenUp, QStringLiteral("копирование прервано."), QStringLiteral("given up"));
}

Result copyInto(const QString &source, const QString &made, const Pace &pace)
{
    Handle from, to;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return failed(GeneralFailure,
            QStringLiteral("файл базы данных %1 не открывается (%2).")
                .arg(databasefile::nativePath(source), QString::fromUtf8(sqlite3_errstr(rc))),
            QString::fromUtf8(sqlite3_errstr(rc)));
    const bool paced = bool(pace.goOn);
    sqlite3_busy_timeout(from.db, paced ? PacedBusyWaitMs : BusyWaitMs);
    configure(from.db);
    rc = sqlite3_open_v2(
        QFile::encodeName(made).constData(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return fromCode(rc, to.db, made);
    // The copy takes its name only once it is whole and checked: a crash leaves a part that the next copy removes,
    // so that it needs no journal of its own.
    configure(to.db, "PRAGMA journal_mode=OFF");
    sqlite3_backup *copy = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!copy)
        return fromCode(sqlite3_errcode(to.db), to.db, made);
    // An unpaced copy (the administrator's) that others' commits start again a few times takes the rest in one
    // step, so that it ends; a paced one never holds the file that long.
    constexpr int RestartsBeforeOneStep = 4;
    int restarts = 0;
    int left = -1;
    bool stopped = false;
    for (;;) {
        rc = sqlite3_backup_step(copy, paced || restarts < RestartsBeforeOneStep ? PagesPerStep : -1);
        const int remaining = sqlite3_backup_remaining(copy);
        const bool restarted = left >= 0 && remaining > left;
        if (restarted)
            ++restarts;
        left = remaining;
        if (paced && restarted) {
            // Started again by someone's commit: a busy file is read again only after a rest that grows with each
            // restart, so that the copy does not keep the disk busy while the department works.
            const int restMs = std::min(250 << std::min(restarts, 7), 30000);
            for (int rested = 0; rested < restMs && !stopped; rested += 100) {
                sqlite3_sleep(100);
                stopped = !pace.goOn();
            }
            if (stopped)
                break;
        }
        const int primary = rc & 0xff;
        const bool held = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        if (rc != SQLITE_OK && !(paced && held))
            break;
        if (paced && !pace.goOn()) {
            stopped = true;
            break;
        }
        sqlite3_sleep(5);
    }
    const int finished = sqlite3_backup_finish(copy);
    if (stopped)
        return givenUp();
    if (rc != SQLITE_DONE)
        return fromCode(rc, rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? from.db : to.db, made);
    if (finished != SQLITE_OK)
        return fromCode(finished, to.db, made);
    sqlite3_close_v2(from.db);
    from.db = nullptr;
    if (paced) {
        // The check of a large copy takes a while: it is given up as the copy would be.
        sqlite3_progress_handler(
            to.db, 100000, [](void *goOn) { return (*static_cast<const std::function<bool()> *>(goOn))() ? 0 : 1; },
            const_cast<void *>(static_cast<const void *>(&pace.goOn)));
    }
    bool interrupted = false;
    if (const QString problem = damage(to.db, interrupted); !problem.isEmpty()) {
        if (interrupted)
            return givenUp();
        return failed(FileDamaged, QStringLiteral("копия не прошла проверку целостности (%1).").arg(problem), problem);
    }
    return Result::success();
}

} // namespace

QString dailyName(const QDate &day)
{
    return QStringLiteral("virando-%1.db").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

Result copyFile(const QString &source, const QString &target, const Pace &pace)
{
    const QString made = target + QStringLiteral(".part");
    QFile::remove(made);
    Result r = copyInto(source, made, pace);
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

Result daily(const QString &source, const QString &folder, const QDate &today, int kept, bool *made, const Pace &pace)
{
    if (made)
        *made = false;
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return failed(
            FileReadOnly, QStringLiteral("папку %1 нельзя создать.").arg(databasefile::nativePath(folder)), folder);
    const QString target = dir.filePath(dailyName(today));
    if (!QFile::exists(target)) {
        if (Result r = copyFile(source, target, pace); !r)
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
