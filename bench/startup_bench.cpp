// The start as its user waits for it: from Startup::start() until the main window has been shown and the event
// loop has run, on a copy of a sample database (--file=PATH, default bench-data/history.db: 3 200 000
// bookings), warm (the file in the page cache) and cold (its pages dropped from the cache before each start).
// Side by side in the same run, the start that checks the whole file before its window ("WholeCheckFirst") and
// the one that checks it after ("CheckedAfter"). The copy is made once per run and removed at its end.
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
    using Bench = void (*)(benchmark::State &);
    const std::pair<const char *, Bench> benches[] = {
        {"StartToMainWindow/Warm/WholeCheckFirst", WarmWholeCheckFirst},
        {"StartToMainWindow/Warm/CheckedAfter", WarmCheckedAfter},
        {"StartToMainWindow/Cold/WholeCheckFirst", ColdWholeCheckFirst},
        {"StartToMainWindow/Cold/CheckedAfter", ColdCheckedAfter},
    };
    for (const auto &[name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    benchmark::Initialize(&restc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    copy = nullptr;
    return 0;
}
