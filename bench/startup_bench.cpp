// The start as its user waits for it: from Startup::start() until the main window has been shown and the event
// loop has run, on a copy of a sample database (--file=PATH, default bench-data/history.db: 3 200 000
// bookings), warm (the file in the page cache) and cold (its pages dropped from the cache before each start).
// Side by side in the same run, the start that checks the whole file before its window ("WholeCheckFirst") and
// the one that checks it after ("CheckedAfter"). The copy is made once per run and removed at its end.
// The first start on an older build's file (the same rows without the bookings' indexes and the change log's
// triggers, made once per run): brought up to date as before ("AsBefore": sorts on one thread in memory) and as
// now ("Quick"), with how soon the first step is told and the longest time the progress window had no chance to
// be repainted.
#include "app/mainwindow.h"
#include "app/shellapplication.h"
#include "app/startup.h"
#include "benchsupport.h"
#include "framework/prompter.h"
#include "store/database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace {

const QDate First(2030, 4, 1);

struct Copy
{
    QTemporaryDir dir;
    QString file() const { return app::Startup::databasePath(dir.path()); }
};
Copy *copy = nullptr;

// Drops the file's pages from the page cache, as after a reboot or on another workstation.
void dropCached(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void startOnce(benchmark::State &state, bool wholeFirst, bool cold)
{
    benchsupport::SilentPrompter prompts;
    framework::setPrompter(&prompts);
    for (auto _ : state) {
        if (cold)
            dropCached(copy->file());
        app::Startup startup;
        store::DatabaseOptions options;
        if (wholeFirst)
            options.checkWholeAtOpeningBytes = std::numeric_limits<qint64>::max();
        startup.setDatabaseOptions(options);
        QElapsedTimer t;
        t.start();
        const bool started = startup.start(First, copy->dir.path());
        settle();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!started || !startup.mainWindow() || !startup.mainWindow()->isVisible()) {
            state.SkipWithError("the main window never came up");
            break;
        }
        startup.shutdown();
        settle();
    }
    state.counters["file_mb"] = double(QFileInfo(copy->file()).size()) / 1e6;
    framework::setPrompter(nullptr);
}

void WarmWholeCheckFirst(benchmark::State &state)
{
    startOnce(state, true, false);
}
void WarmCheckedAfter(benchmark::State &state)
{
    startOnce(state, false, false);
}
void ColdWholeCheckFirst(benchmark::State &state)
{
    startOnce(state, true, true);
}
void ColdCheckedAfter(benchmark::State &state)
{
    startOnce(state, false, true);
}

// The source's rows and schema in a new file, less what an older build did not make: the bookings' indexes
// and every trigger.
bool makeOlder(const QString &source, const QString &older)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(older).constData(), &db) == SQLITE_OK;
    auto exec = [&](const QByteArray &sql) {
        char *error = nullptr;
        if (ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "startup_bench: %s: %s\n", sql.constData(), error ? error : "");
            ok = false;
        }
        sqlite3_free(error);
    };
    exec("ATTACH DATABASE '" + QFile::encodeName(source).replace('\'', "''") + "' AS src");
    exec("BEGIN");
    QList<QByteArray> tables;
    QList<QByteArray> indexes;
    sqlite3_stmt *schema = nullptr;
    if (ok
        && sqlite3_prepare_v2(db,
               "SELECT type, name, sql FROM src.sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
               "AND (type = 'table' OR (type = 'index' AND tbl_name <> 'schedule')) ORDER BY type DESC",
               -1, &schema, nullptr)
            == SQLITE_OK) {
        while (sqlite3_step(schema) == SQLITE_ROW) {
            const QByteArray type = reinterpret_cast<const char *>(sqlite3_column_text(schema, 0));
            const QByteArray name = reinterpret_cast<const char *>(sqlite3_column_text(schema, 1));
            exec(reinterpret_cast<const char *>(sqlite3_column_text(schema, 2)));
            (type == "table" ? tables : indexes) << name;
        }
    }
    sqlite3_finalize(schema);
    for (const QByteArray &table : std::as_const(tables))
        exec("INSERT INTO main.\"" + table + "\" SELECT * FROM src.\"" + table + "\"");
    exec("COMMIT");
    exec("DETACH DATABASE src");
    sqlite3_close(db);
    return ok && tables.contains("schedule");
}

QString olderFile;

void firstStartOnOlder(benchmark::State &state, bool quick)
{
    benchsupport::SilentPrompter prompts;
    framework::setPrompter(&prompts);
    qint64 firstStepNs = 0;
    qint64 longestGapNs = 0;
    qint64 longestStepNs = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        QDir(work.path()).mkpath(QStringLiteral("data"));
        if (!QFile::copy(olderFile, app::Startup::databasePath(work.path()))) {
            state.SkipWithError("the older file could not be copied");
            break;
        }
        state.ResumeTiming();
        app::Startup startup;
        store::DatabaseOptions options;
        options.quickWidening = quick;
        QElapsedTimer t;
        qint64 lastChance = 0;
        qint64 lastStep = 0;
        auto chance = [&] {
            const qint64 now = t.nsecsElapsed();
            longestGapNs = std::max(longestGapNs, now - lastChance);
            lastChance = now;
        };
        options.widening = [&](const QString &) {
            const qint64 now = t.nsecsElapsed();
            if (steps++ == 0)
                firstStepNs = std::max(firstStepNs, now);
            else
                longestStepNs = std::max(longestStepNs, now - lastStep);
            lastStep = now;
            chance();
        };
        options.wideningGoesOn = chance;
        startup.setDatabaseOptions(options);
        t.start();
        const bool started = startup.start(First, work.path());
        settle();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!started || !startup.mainWindow() || !startup.mainWindow()->isVisible()) {
            state.SkipWithError("the main window never came up");
            break;
        }
        startup.shutdown();
        settle();
    }
    state.counters["steps"] = steps / double(std::max<qint64>(state.iterations(), 1));
    state.counters["first_step_ms"] = double(firstStepNs) / 1e6;
    state.counters["longest_step_ms"] = double(longestStepNs) / 1e6;
    state.counters["longest_unrepainted_ms"] = double(longestGapNs) / 1e6;
    state.counters["file_mb"] = double(QFileInfo(olderFile).size()) / 1e6;
    framework::setPrompter(nullptr);
}

void OlderAsBefore(benchmark::State &state)
{
    firstStartOnOlder(state, false);
}
void OlderQuick(benchmark::State &state)
{
    firstStartOnOlder(state, true);
}

} // namespace

int main(int argc, char **argv)
{
    QString source = QStringLiteral("bench-data/history.db");
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file=", 7) == 0)
            source = QString::fromLocal8Bit(argv[i] + 7);
        else
            rest.push_back(argv[i]);
    }
    int restc = int(rest.size());
    rest.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ShellApplication app(restc, rest.data());
    Copy made;
    QDir(made.dir.path()).mkpath(QStringLiteral("data"));
    if (!QFile::copy(source, made.file())) {
        std::fprintf(stderr, "startup_bench: could not copy %s\n", qPrintable(source));
        return 1;
    }
    copy = &made;
    QTemporaryDir olderDir;
    olderFile = olderDir.filePath(QStringLiteral("older.db"));
    if (!makeOlder(made.file(), olderFile)) {
        std::fprintf(stderr, "startup_bench: could not make the older file\n");
        return 1;
    }
    using Bench = void (*)(benchmark::State &);
    const std::pair<const char *, Bench> benches[] = {
        {"StartToMainWindow/Warm/WholeCheckFirst", WarmWholeCheckFirst},
        {"StartToMainWindow/Warm/CheckedAfter", WarmCheckedAfter},
        {"StartToMainWindow/Cold/WholeCheckFirst", ColdWholeCheckFirst},
        {"StartToMainWindow/Cold/CheckedAfter", ColdCheckedAfter},
    };
    for (const auto &[name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    benchmark::RegisterBenchmark("FirstStartOnAnOlderFile/AsBefore", OlderAsBefore)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2);
    benchmark::RegisterBenchmark("FirstStartOnAnOlderFile/Quick", OlderQuick)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2);
    benchmark::Initialize(&restc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    copy = nullptr;
    return 0;
}
