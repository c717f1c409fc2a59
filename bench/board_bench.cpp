// The board as its user waits for it: the program started on a sample resort, the menu pad clicked and the
// event loop run until the first page's grid has painted; a board opened for a guest until a first booking
// click has been answered on screen; every page built; a booking click (also right after another
// workstation committed to an unrelated table), a removal and a 30-day series, each until the grid has
// painted again; peak memory. Beside them, in the same run, the floor of each: the least
// the database itself must do for it.
//
// One world per run, for honest peak memory (--world=NAME):
//   month    100 pairs, 200 000 bookings over the working month and the month before it
//   history  the same month, plus three years of history: 3 200 000 bookings
//   pairs400 400 pairs, 200 000 bookings
// The sample databases are made once, by a child process, and kept in --data=DIR (default bench-data in the
// working directory); each run works on a copy. --screen=WxH sets the screen (default 1600x1000).
//
// --engine=postgresql runs the program on a PostgreSQL server of the run's own (made in a temporary folder,
// removed at the end), the world copied into it once by a child process, which reports how long the copy took
// and the copy back into a new file; the floors then run on the server too. --delay-ms=N puts a proxy on
// loopback between the program and the server, holding every chunk N ms each way: a workstation on the
// department's network.
//
// --file-delay-ms=N puts the SQLite file on a share, simulated: every read, write, lock and sync of the database
// file and its journal waits N ms (sharevfs.h). The start to the main window is printed then, and `Statements`
// also counts the file operations of the opening, a click and a series.
#include "app/backgroundarea.h"
#include "app/dailybackup.h"
#include "app/mainwindow.h"
#include "app/mmenu.h"
#include "app/shellapplication.h"
#include "app/startup.h"
#include "benchserver.h"
#include "benchsupport.h"
#include "board/boardgeometry.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "board/pageframe.h"
#include "board/registration.h"
#include "clinic/tables.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "sample/fileconnection.h"
#include "sample/sampledata.h"
#include "sharevfs.h"
#include "store/backup.h"
#include "store/copy.h"
#include "store/database.h"
#include "store/postgres/pgconnection.h"
#include "store/postgres/pgschema.h"
#include "store/serverdatabase.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QDate First(2030, 4, 1); // a Monday

struct WorldSpec
{
    const char *name;
    sample::SampleSize size;
};

WorldSpec worldNamed(const std::string &name)
{
    sample::SampleSize size = sample::SampleSize::large();
    if (name == "history") {
        size.historyYears = 3;
        size.historyBookings = 3000000;
        return {"history", size};
    }
    if (name == "pairs400") {
        size.pairs = 400;
        return {"pairs400", size};
    }
    return {"month", size};
}

// The CPU time used so far by the calling thread (the program's event loop, where the board works), or by
// the whole process (the start's own threads too: the late check of the file, the day's backup).
double cpuSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Makes the world's database in a child process, so that neither its time nor its memory counts here.
bool makeSample(const WorldSpec &world, const QString &path)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int argc = 1;
        char name[] = "board_bench_sample";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const QString building = path + QStringLiteral(".part");
        QFile::remove(building);
        try {
            store::Database db(building);
            clinic::defineTables(db);
            sample::SampleData::fill(db, world.size, First);
        } catch (const store::Error &e) {
            std::fprintf(stderr, "board_bench: %s\n", e.what());
            _exit(1);
        }
        _exit(QFile::rename(building, path) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Copies the world's database into the server's empty database in a child process, timed, and the server's
// data back into a new file, timed: the administrator's --copy-to-server and --copy-from-server. The child's
// memory and the copies of the file do not count here; they are removed when it ends.
bool copyToServer(const QString &cached, const QString &conninfo)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int argc = 1;
        char name[] = "board_bench_copy";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        int code = 1;
        {
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("world.db"));
            try {
                if (!QFile::copy(cached, file))
                    throw store::Error(store::GeneralFailure, QStringLiteral("cannot copy %1").arg(cached));
                auto tell = [](const QString &line) { std::fprintf(stderr, "  %s\n", qPrintable(line)); };
                store::Database from(file);
                clinic::defineTables(from);
                std::unique_ptr<store::Database> server
                    = store::openServerDatabase(store::ServerOpening {conninfo, {}, true});
                clinic::defineTables(*server);
                store::grantServerRoles(*server);
                QElapsedTimer t;
                t.start();
                const store::CopyOutcome there = store::copyDatabase(from, *server, tell);
                std::fprintf(stderr, "board_bench: copy into the server: %.2f s\n", double(t.elapsed()) / 1000);
                store::DatabaseOptions options;
                options.prepareNew = [](store::Database &made) { clinic::defineTables(made); };
                store::Database back(folder.filePath(QStringLiteral("back.db")), options);
                clinic::defineTables(back);
                t.restart();
                const store::CopyOutcome home = store::copyDatabase(*server, back, tell);
                std::fprintf(stderr, "board_bench: copy back into a new file: %.2f s\n", double(t.elapsed()) / 1000);
                code = there.done && home.done ? 0 : 1;
            } catch (const store::Error &e) {
                std::fprintf(stderr, "board_bench: %s\n", e.what());
            }
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits in the event loop until any grid of a board paints for the first time.
class FirstGridPaint : public QObject
{
public:
    FirstGridPaint() { qApp->installEventFilter(this); }
    ~FirstGridPaint() override { qApp->removeEventFilter(this); }
    bool wait(int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_painted && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            auto *view = qobject_cast<QTableView *>(watched->parent());
            if (view && view->viewport() == watched) {
                for (QObject *up = view->parent(); up && !m_painted; up = up->parent())
                    m_painted = qobject_cast<board::mysbcontmain *>(up) != nullptr;
            }
        }
        return false;
    }

private:
    bool m_painted = false;
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct World
{
    WorldSpec spec;
    QTemporaryDir dir;
    app::Startup startup;
    benchsupport::SilentPrompter prompts;
    int patient = 0; // a guest of the whole period with one prescription of a procedure without a limit
    int proc = 0;
    int execcode = 0; // the executor of the guest's board's first page
    qint64 bookings = 0;

    static World *current;

    // The program's server when it runs on one (its connection string as the workstation reaches it).
    std::optional<QString> server;

    // A connection of the tool's own, for what the benchmarks store or read beside the program: SQLite's own
    // on the file, or one to the server, through the proxy when there is one.
    std::unique_ptr<sample::FileConnection> tool;
    std::unique_ptr<store::pg::Connection> serverTool;

    struct Ran
    {
        int rows = 0;
        QVariant first;
    };
    // A statement of the tool's, its rows read to the end.
    Ran run(const QString &sql, const QVariantList &params = {}) const
    {
        Ran ran;
        if (serverTool) {
            store::pg::Rows rows;
            const store::pg::Status s = serverTool->query(sql, params, &rows);
            if (!s)
                throw store::Error(s.result());
            ran.rows = rows.count();
            if (ran.rows > 0 && rows.columns() > 0)
                ran.first = rows.value(0, 0);
            return ran;
        }
        QSqlQuery q = store::sql::exec(tool->db(), sql, params);
        while (q.next()) {
            if (ran.rows++ == 0)
                ran.first = q.value(0);
        }
        return ran;
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return run(sql, params).first; }
    // The tool's write transaction, ordered with the program's writers as theirs are.
    void begin() const
    {
        if (serverTool) {
            if (const store::pg::Status s = serverTool->command(
                    QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1)").arg(store::pg::WritersLock));
                !s)
                throw store::Error(s.result());
        } else {
            store::sql::exec(tool->db(), QStringLiteral("BEGIN IMMEDIATE"));
        }
    }
    void commit() const
    {
        if (serverTool) {
            if (const store::pg::Status s = serverTool->commit(); !s)
                throw store::Error(s.result());
        } else {
            store::sql::exec(tool->db(), QStringLiteral("COMMIT"));
        }
    }

    qint64 startMs = 0; // Startup::start() until it returned, the main window shown
    benchsupport::FileOps startOps;

    bool start(const WorldSpec &world, const QString &dataDir)
    {
        spec = world;
        if (server) {
            startup.setServer(*server);
            serverTool = std::make_unique<store::pg::Connection>();
            if (!startup.start(First, dir.path()) || !serverTool->open(*server, QStringLiteral("bench@tool")))
                return false;
        } else {
            const QString cached = QDir(dataDir).filePath(QStringLiteral("%1.db").arg(QString::fromLatin1(world.name)));
            QDir(dir.path()).mkpath(QStringLiteral("data"));
            if (!QFile::copy(cached, app::Startup::databasePath(dir.path())))
                return false;
            // On the share the day's copy counts as taken by another workstation already: taken here, its
            // steps of a thousand delayed reads each would hold the file's lock past every writer's wait.
            if (benchsupport::ShareVfs::installed()) {
                const QString backups = app::DailyBackup::folderOf(app::Startup::databasePath(dir.path()));
                QDir().mkpath(backups);
                QFile taken(QDir(backups).filePath(store::backup::dailyName(First)));
                if (!taken.open(QIODevice::WriteOnly))
                    return false;
            }
            // The check of the whole file after the start reads it all, a table under one lock: on the share that
            // keeps the tool's writes below waiting past their timeout, and it would share the figures. The runs
            // wait for its end.
            auto checked = std::make_shared<bool>(false);
            store::DatabaseOptions options;
            options.checked = [checked](const QString &) { *checked = true; };
            startup.setDatabaseOptions(options);
            const benchsupport::FileOps before = benchsupport::ShareVfs::counted();
            QElapsedTimer started;
            started.start();
            if (!startup.start(First, dir.path()))
                return false;
            startMs = started.elapsed();
            startOps = benchsupport::ShareVfs::counted() - before;
            if (benchsupport::ShareVfs::installed()) {
                QElapsedTimer waited;
                waited.start();
                while (!*checked && waited.elapsed() < 600000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                std::fprintf(stderr, "board_bench: the check after the start ended %lld ms after the start\n",
                    static_cast<long long>(waited.elapsed() + startMs));
            }
            tool = std::make_unique<sample::FileConnection>(*startup.database());
        }
        framework::setPrompter(&prompts);
        settle();

        proc = scalar(QStringLiteral("SELECT p.code FROM procedures p WHERE p.peoples = 0 AND EXISTS (SELECT 1 FROM "
                                     "executors_procedures ep WHERE ep.proccode = p.code) ORDER BY p.code LIMIT 1"))
                   .toInt();
        patient = scalar(QStringLiteral("SELECT max(code) + 1 FROM patients")).toInt();
        run(QStringLiteral("INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, 'Замерова "
                           "Анна Ивановна', ?, ?, 'коммерческая')"),
            {patient, QStringLiteral("2030-03-01 00:00:00"), QStringLiteral("2030-06-01 23:59:00")});
        run(QStringLiteral("INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (?, ?, 0, "
                           "'каждый день')"),
            {patient, proc});
        bookings = scalar(QStringLiteral("SELECT count(*) FROM schedule")).toLongLong();
        return true;
    }

    board::frmschedule *openBoard()
    {
        for (QMdiSubWindow *sub : startup.mainWindow()->mdiArea()->subWindowList())
            if (auto *form = qobject_cast<board::frmschedule *>(sub->widget()))
                return form;
        return nullptr;
    }
    void closeBoards()
    {
        while (board::frmschedule *form = openBoard()) {
            form->close();
            settle();
            if (openBoard() == form) // a form that refuses to close would hang the run
                break;
        }
    }
};
World *World::current = nullptr;

// The middle of a cell of the active page, in the form's coordinates.
QPoint cell(board::frmschedule &form, int column, int row)
{
    board::PageFrame *f = form.pgfexecproc();
    board::mysbcontmain *grid = form.setka(f->activePage());
    return {board::Geometry::GridLeftInForm + grid->clientLeft() + 40 * (column - 1) + 20,
        board::Geometry::HeaderHeight + f->Height() - f->PageHeight() + grid->clientTop() + 20 * (row - 1) + 10};
}

// Clicks what lies at the cell, as a person would, and waits until the grid has painted again.
bool clickCell(
    board::frmschedule &form, int column, int row, Qt::MouseButton button, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    const QPoint at = cell(form, column, row);
    QWidget *target = form.childAt(at);
    if (!target)
        return false;
    benchsupport::PaintWatch watch(form.setka(form.pgfexecproc()->activePage())->grid()->viewport());
    QTest::mouseClick(target, button, keys, target->mapFrom(&form, at));
    return watch.wait();
}

bool allBuilt(const board::frmschedule &form)
{
    for (int i = 1; i <= form.pageCount(); ++i)
        if (!form.pageBuilt(i))
            return false;
    return true;
}

// How long a board may take to do its idle work: far longer a step behind a delay, each statement a round trip.
qint64 idleLimitMs = 120000;

// Runs the event loop until the board has nothing left to do by itself.
void untilIdle(board::frmschedule &form)
{
    QElapsedTimer t;
    t.start();
    while (form.idleWorkLeft() && t.elapsed() < idleLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle();
}

board::frmschedule *openForGuest(World &w)
{
    return board::openSchedule(w.patient);
}

void counters(benchmark::State &state)
{
    state.counters["peak_rss_mb"] = double(peakRssMb());
    state.counters["bookings"] = double(World::current->bookings);
}

void time(benchmark::State &state, const std::function<bool()> &timed, const std::function<void()> &after = {})
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool ok = timed();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!ok) {
            state.SkipWithError("the grid never painted");
            break;
        }
        if (after)
            after();
    }
    counters(state);
}

// ---- as the user sees it ----

void FirstPageAsSeen(benchmark::State &state)
{
    World &w = *World::current;
    int pages = 0;
    time(
        state,
        [&] {
            FirstGridPaint painted;
            QAction *pad = w.startup.menu()->pad(QStringLiteral("schedule"));
            QMenuBar *bar = w.startup.mainWindow()->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(pad).center());
            return painted.wait();
        },
        [&] {
            if (board::frmschedule *form = w.openBoard())
                pages = form->pageCount();
            w.closeBoards();
        });
    state.counters["pages"] = pages;
}

// The board opened from the menu pad and then left alone for ten seconds after its first page has painted:
// the CPU the program's event loop spends meanwhile by itself (the time shown; the whole process's apart),
// the pages it built, and the peak memory until then (run before the benchmarks that build every page).
void IdleAfterOpening(benchmark::State &state)
{
    World &w = *World::current;
    int built = 0;
    int pages = 0;
    double firstPageMs = 0;
    for (auto _ : state) {
        FirstGridPaint painted;
        QElapsedTimer t;
        t.start();
        w.startup.menu()->pad(QStringLiteral("schedule"))->trigger();
        if (!painted.wait()) {
            state.SkipWithError("the grid never painted");
            break;
        }
        firstPageMs = double(t.nsecsElapsed()) / 1e6;
        const double before = cpuSeconds();
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        QEventLoop idle;
        QTimer::singleShot(10000, &idle, &QEventLoop::quit);
        idle.exec();
        const double cpu = cpuSeconds() - before;
        state.SetIterationTime(cpu);
        state.counters["cpu_ms"] = cpu * 1000;
        state.counters["process_cpu_ms"] = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) * 1000;
        if (board::frmschedule *form = w.openBoard()) {
            pages = form->pageCount();
            built = 0;
            for (int i = 1; i <= pages; ++i)
                built += form->pageBuilt(i) ? 1 : 0;
        }
        counters(state);
        w.closeBoards();
    }
    state.counters["first_page_ms"] = firstPageMs;
    state.counters["pages"] = pages;
    state.counters["pages_built"] = built;
}

void EveryPageBuilt(benchmark::State &state)
{
    World &w = *World::current;
    time(
        state,
        [&] {
            FirstGridPaint painted;
            w.startup.menu()->pad(QStringLiteral("schedule"))->trigger();
            if (!painted.wait())
                return false;
            // Pages not shown are built only when something walks them all, as a test or an action may.
            board::frmschedule *form = w.openBoard();
            untilIdle(*form);
            form->buildAllPages();
            return allBuilt(*form);
        },
        [&] { w.closeBoards(); });
}

// A board opened for the guest, and a first booking click made as soon as the first page is on screen:
// everything until the click has been answered on the grid.
void ReadyToBook(benchmark::State &state)
{
    World &w = *World::current;
    const int before = w.prompts.shown;
    time(
        state,
        [&] {
            FirstGridPaint painted;
            board::frmschedule *form = openForGuest(w);
            return painted.wait() && clickCell(*form, 3, 1, Qt::LeftButton);
        },
        [&] {
            board::frmschedule *form = w.openBoard();
            untilIdle(*form);
            clickCell(*form, 3, 1, Qt::RightButton);
            w.closeBoards();
        });
    state.counters["messages"] = w.prompts.shown - before;
}

// Whether another workstation commits to an unrelated table before each timed click.
enum class Elsewhere
{
    Nothing,
    RenamesADoctor,
};

// A click on a board that has done all it does by itself; the other button puts the cell back untimed.
// With Elsewhere::RenamesADoctor another workstation, a Database of its own on the file, renames a doctor
// untimed before each click: the file changed, `schedule` did not, so the click should cost the same.
void clickBenchmark(benchmark::State &state, int column, Qt::MouseButton timed, Qt::KeyboardModifiers keys,
    bool bookFirst, Elsewhere elsewhere = Elsewhere::Nothing)
{
    World &w = *World::current;
    board::frmschedule *form = openForGuest(w);
    untilIdle(*form);
    const Qt::MouseButton other = timed == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
    if (bookFirst)
        clickCell(*form, column, 1, other, keys);
    std::unique_ptr<store::Database> workstation;
    std::unique_ptr<store::pg::Connection> serverWorkstation;
    if (elsewhere == Elsewhere::RenamesADoctor && w.server) {
        serverWorkstation = std::make_unique<store::pg::Connection>();
        serverWorkstation->open(*w.server, QStringLiteral("bench@elsewhere"));
    } else if (elsewhere == Elsewhere::RenamesADoctor) {
        workstation = std::make_unique<store::Database>(w.startup.database()->path());
    }
    int renames = 0;
    auto renameElsewhere = [&] {
        const QString rename
            = QStringLiteral("UPDATE doctors SET name = ? WHERE code = (SELECT min(code) FROM doctors)");
        if (workstation)
            store::sql::exec(sample::FileConnection(*workstation).db(), rename,
                {QStringLiteral("Переименованный %1").arg(++renames)});
        if (serverWorkstation)
            serverWorkstation->query(rename, {QStringLiteral("Переименованный %1").arg(++renames)});
    };
    renameElsewhere();
    const int before = w.prompts.shown;
    int booked = 0;
    time(
        state, [&] { return clickCell(*form, column, 1, timed, keys); },
        [&] {
            booked = w.scalar(QStringLiteral("SELECT count(*) FROM schedule WHERE patcode = ?"), {w.patient}).toInt();
            clickCell(*form, column, 1, other, keys);
            renameElsewhere();
        });
    if (workstation || serverWorkstation)
        state.counters["renames"] = renames;
    if (!bookFirst)
        state.counters["booked"] = booked;
    state.counters["messages"] = w.prompts.shown - before;
    if (bookFirst)
        clickCell(*form, column, 1, timed, keys);
    w.closeBoards();
}

void BookingClick(benchmark::State &state)
{
    clickBenchmark(state, 3, Qt::LeftButton, Qt::NoModifier, false);
}

void BookingClickAfterAnUnrelatedCommit(benchmark::State &state)
{
    clickBenchmark(state, 3, Qt::LeftButton, Qt::NoModifier, false, Elsewhere::RenamesADoctor);
}

void RemovalClick(benchmark::State &state)
{
    clickBenchmark(state, 3, Qt::RightButton, Qt::NoModifier, true);
}

void Series30Days(benchmark::State &state)
{
    clickBenchmark(state, 1, Qt::LeftButton, Qt::ControlModifier, false);
}

// The statements the board's own connection sends, counted by the engine's trace: the board opened for the guest
// until its first page is on screen, and with a first booking click made then; then, the board idle, one
// booking click and one 30-day series (each put back untimed). Counted once: the figures do not vary from run
// to run.
void Statements(benchmark::State &state)
{
    World &w = *World::current;
    for (auto _ : state) {
        auto owned = std::make_unique<board::frmschedule>(w.patient);
        owned->setAttribute(Qt::WA_DeleteOnClose);
        board::frmschedule *form = owned.get();
        const store::DataSession &session = form->session();
        bool ok = false;
        auto fileOps = [&state](const char *name, const benchsupport::FileOps &ops) {
            if (!benchsupport::ShareVfs::installed())
                return;
            state.counters[std::string(name) + "_file_ops"] = ops.delayed();
            state.counters[std::string(name) + "_locks"] = ops.locks;
            state.counters[std::string(name) + "_syncs"] = ops.syncs;
        };
        {
            const benchsupport::FileOps before = benchsupport::ShareVfs::counted();
            benchsupport::StatementCount opening(session);
            FirstGridPaint painted;
            form->load();
            framework::showForm(owned.release());
            ok = painted.wait();
            state.counters["opening"] = opening.total;
            state.counters["opening_work"] = opening.onWorkTables;
            ok = ok && clickCell(*form, 3, 1, Qt::LeftButton);
            state.counters["opening_and_booking"] = opening.total;
            state.counters["opening_and_booking_work"] = opening.onWorkTables;
            state.counters["opening_and_booking_prepared"] = opening.prepared;
            fileOps("opening_and_booking", benchsupport::ShareVfs::counted() - before);
        }
        untilIdle(*form);
        ok = ok && clickCell(*form, 3, 1, Qt::RightButton);
        {
            const benchsupport::FileOps before = benchsupport::ShareVfs::counted();
            benchsupport::StatementCount click(session);
            ok = ok && clickCell(*form, 3, 1, Qt::LeftButton);
            const benchsupport::FileOps ops = benchsupport::ShareVfs::counted() - before;
            fileOps("click", ops);
            if (benchsupport::ShareVfs::installed())
                std::fprintf(
                    stderr, "board_bench: one booking click: %s\n", qPrintable(benchsupport::ShareVfs::describe(ops)));
            state.counters["click"] = click.total;
            state.counters["click_in_transaction"] = click.inTransaction;
            state.counters["click_prepared"] = click.prepared;
        }
        ok = ok && clickCell(*form, 3, 1, Qt::RightButton);
        {
            const benchsupport::FileOps before = benchsupport::ShareVfs::counted();
            benchsupport::StatementCount series(session);
            ok = ok && clickCell(*form, 1, 1, Qt::LeftButton, Qt::ControlModifier);
            fileOps("series30", benchsupport::ShareVfs::counted() - before);
            state.counters["series30"] = series.total;
            state.counters["series30_in_transaction"] = series.inTransaction;
            state.counters["series30_prepared"] = series.prepared;
        }
        ok = ok && clickCell(*form, 1, 1, Qt::RightButton, Qt::ControlModifier);
        w.closeBoards();
        if (!ok) {
            state.SkipWithError("the grid never painted");
            break;
        }
    }
}

// ---- floors: what the database itself must do ----

void FloorFirstPage(benchmark::State &state)
{
    // One pair's counts over the month and its timetable rows.
    World &w = *World::current;
    const QVariant exec = w.scalar(QStringLiteral("SELECT execcode FROM executors_procedures ORDER BY rowid LIMIT 1"));
    const QVariant proc = w.scalar(QStringLiteral("SELECT proccode FROM executors_procedures ORDER BY rowid LIMIT 1"));
    for (auto _ : state) {
        int rows = w.run(QStringLiteral("SELECT dt, count(*) FROM schedule WHERE execcode = ? AND proccode = ? AND "
                                        "dt >= ? AND dt < ? GROUP BY dt"),
                        {exec, proc, QStringLiteral("2030-04-01"), QStringLiteral("2030-05-02")})
                       .rows;
        rows += w.run(QStringLiteral("SELECT fromdate, begintime, length FROM graphics WHERE execcode = ? AND "
                                     "proccode = ?"),
                     {exec, proc})
                    .rows;
        benchmark::DoNotOptimize(rows);
    }
    counters(state);
}

void FloorEveryPageCounts(benchmark::State &state)
{
    World &w = *World::current;
    for (auto _ : state) {
        const int rows = w.run(QStringLiteral("SELECT execcode, proccode, dt, count(*) FROM schedule WHERE dt >= ? "
                                              "AND dt < ? GROUP BY execcode, proccode, dt"),
                              {QStringLiteral("2030-04-01"), QStringLiteral("2030-05-02")})
                             .rows;
        benchmark::DoNotOptimize(rows);
    }
    counters(state);
}

// `n` bookings of the guest stored in one transaction, and removed again untimed.
void floorWrite(benchmark::State &state, int n, bool timeTheRemoval)
{
    World &w = *World::current;
    auto insert = [&] {
        w.begin();
        for (int i = 0; i < n; ++i)
            w.run(QStringLiteral("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, "
                                 "1, ?, 30, 0)"),
                {QStringLiteral("2030-04-%1 10:00:00").arg(i + 1, 2, 10, QLatin1Char('0')), w.proc, w.patient});
        w.commit();
    };
    auto remove = [&] {
        w.begin();
        w.run(QStringLiteral("DELETE FROM schedule WHERE patcode = ?"), {w.patient});
        w.commit();
    };
    for (auto _ : state) {
        QElapsedTimer t;
        if (timeTheRemoval) {
            insert();
            t.start();
            remove();
        } else {
            t.start();
            insert();
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!timeTheRemoval)
            remove();
    }
    counters(state);
}

void FloorBookOne(benchmark::State &state)
{
    floorWrite(state, 1, false);
}
void FloorRemoveOne(benchmark::State &state)
{
    floorWrite(state, 1, true);
}
void FloorSeries30(benchmark::State &state)
{
    floorWrite(state, 30, false);
}

} // namespace

int main(int argc, char **argv)
{
    std::string world = "month";
    QByteArray screenSize = "1600x1000";
    QString dataDir = QStringLiteral("bench-data");
    std::string engine = "sqlite";
    int delayMs = 0;
    int fileDelayMs = 0;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--world=", 8) == 0)
            world = argv[i] + 8;
        else if (std::strncmp(argv[i], "--screen=", 9) == 0)
            screenSize = argv[i] + 9;
        else if (std::strncmp(argv[i], "--data=", 7) == 0)
            dataDir = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strncmp(argv[i], "--engine=", 9) == 0)
            engine = argv[i] + 9;
        else if (std::strncmp(argv[i], "--delay-ms=", 11) == 0)
            delayMs = std::atoi(argv[i] + 11);
        else if (std::strncmp(argv[i], "--file-delay-ms=", 16) == 0)
            fileDelayMs = std::atoi(argv[i] + 16);
        else
            rest.push_back(argv[i]);
    }
    int restc = int(rest.size());
    rest.push_back(nullptr);
    const WorldSpec spec = worldNamed(world);
    if (world != spec.name) {
        std::fprintf(stderr, "board_bench: --world is month, history or pairs400\n");
        return 2;
    }
    const bool onServer = engine == "postgresql";
    if ((!onServer && engine != "sqlite") || delayMs < 0 || (delayMs > 0 && !onServer)) {
        std::fprintf(stderr, "board_bench: --engine is sqlite or postgresql; --delay-ms=N is for the server\n");
        return 2;
    }
    // The sample is made before any window system or thread exists: the child of fork() starts clean.
    const QString cached = QDir(dataDir).filePath(QStringLiteral("%1.db").arg(QString::fromLatin1(spec.name)));
    QDir().mkpath(dataDir);
    if (!QFile::exists(cached) && !makeSample(spec, cached)) {
        std::fprintf(stderr, "board_bench: could not make the sample database %s\n", qPrintable(cached));
        return 1;
    }
    if (fileDelayMs < 0 || (fileDelayMs > 0 && onServer)) {
        std::fprintf(stderr, "board_bench: --file-delay-ms=N is for the SQLite file\n");
        return 2;
    }
    // The share from here on: the sample made above is not timed.
    if (fileDelayMs > 0) {
        if (!benchsupport::ShareVfs::install(fileDelayMs)) {
            std::fprintf(stderr, "board_bench: the share's file system layer could not be installed\n");
            return 1;
        }
        idleLimitMs = 900000;
    }
    // The server and the copy of the world into it, before any thread: the copy runs in a child of fork().
    benchsupport::BenchServer server;
    std::optional<QString> conninfo;
    if (onServer) {
        if (!server.start()) {
            std::fprintf(stderr, "board_bench: no server: %s\n", qPrintable(server.failure()));
            return 1;
        }
        if (!copyToServer(cached, server.socketConninfo())) {
            std::fprintf(stderr, "board_bench: the world was not copied into the server\n");
            return 1;
        }
        conninfo = server.socketConninfo();
    }
    std::unique_ptr<benchsupport::DelayingProxy> proxy;
    if (delayMs > 0) {
        proxy = std::make_unique<benchsupport::DelayingProxy>(server.port(), delayMs * 1000);
        if (proxy->port() == 0) {
            std::fprintf(stderr, "board_bench: the proxy could not listen\n");
            return 1;
        }
        conninfo = server.tcpConninfo(proxy->port());
        idleLimitMs = 900000;
    }

    // A screen of a workstation's size: on the default small one a board of 100 pages has no room left for
    // its grid, which then never paints.
    QTemporaryDir screenDir;
    const QString screen = screenDir.filePath(QStringLiteral("screen.json"));
    {
        QFile f(screen);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        const QList<QByteArray> wh = screenSize.split('x');
        f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )" + wh.value(0, "1600") + R"(, "height": )"
            + wh.value(1, "1000") + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toLocal8Bit());
    ShellApplication app(restc, rest.data());
    World w;
    w.server = conninfo;
    if (!w.start(spec, dataDir)) {
        std::fprintf(stderr, "board_bench: the program did not start on %s\n", qPrintable(cached));
        return 1;
    }
    World::current = &w;
    if (fileDelayMs > 0)
        std::fprintf(stderr, "board_bench: start to main window on the share: %lld ms; %s\n",
            static_cast<long long>(w.startMs), qPrintable(benchsupport::ShareVfs::describe(w.startOps)));
    std::string suffix = std::string("/") + spec.name;
    if (fileDelayMs > 0)
        suffix += "/share_" + std::to_string(fileDelayMs) + "ms";
    if (onServer)
        suffix += delayMs > 0 ? "/server_" + std::to_string(delayMs) + "ms" : std::string("/server");
    auto add = [&](const char *name, void (*fn)(benchmark::State &), bool manual) {
        auto *b = benchmark::RegisterBenchmark((name + suffix).c_str(), fn)->Unit(benchmark::kMillisecond);
        if (manual)
            b->UseManualTime();
    };
    add("FloorFirstPage", FloorFirstPage, false);
    add("FloorEveryPageCounts", FloorEveryPageCounts, false);
    add("FloorBookOne", FloorBookOne, true);
    add("FloorRemoveOne", FloorRemoveOne, true);
    add("FloorSeries30", FloorSeries30, true);
    // The CPU time of ten idle seconds: one run says it.
    benchmark::RegisterBenchmark(("IdleAfterOpening" + suffix).c_str(), IdleAfterOpening)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    add("FirstPageAsSeen", FirstPageAsSeen, true);
    add("ReadyToBook", ReadyToBook, true);
    add("EveryPageBuilt", EveryPageBuilt, true);
    add("BookingClick", BookingClick, true);
    add("BookingClickAfterAnUnrelatedCommit", BookingClickAfterAnUnrelatedCommit, true);
    add("RemovalClick", RemovalClick, true);
    add("Series30Days", Series30Days, true);
    benchmark::RegisterBenchmark(("Statements" + suffix).c_str(), Statements)->Iterations(1);
    benchmark::Initialize(&restc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    World::current = nullptr;
    w.closeBoards();
    w.tool.reset();
    w.serverTool.reset();
    w.startup.shutdown();
    return 0;
}
