// The board on large data (100 pairs, 31 days, about 10 slots a day, 200 000 stored bookings): opening to the
// first page shown, every page built, one booking click, a 30-day series, and the one grouped query over
// `schedule` that yields every count of the board, as the floor.
#include "board/boardgeometry.h"
#include "board/frmschedule.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "sample/sampledata.h"
#include "store/database.h"
#include "store/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <sys/resource.h>

namespace {

const QDate First(2030, 4, 1); // a Monday

// Answers every message with OK and counts them, so that a refused action shows in the figures.
class Silent : public framework::Prompter
{
public:
    framework::Answer ask(const QString &, const QString &, framework::Buttons, framework::Icon) override
    {
        ++shown;
        return framework::Answer::Ok;
    }
    int shown = 0;
};

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    Silent prompts;
    int patient = 0; // a guest of the whole period with one prescription of a procedure without a limit

    World()
    {
        db = std::make_unique<store::Database>(dir.filePath(QStringLiteral("virando.db")));
        clinic::defineTables(*db);
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        framework::app().database = db.get();
        framework::setPrompter(&prompts);
        clinic::Globals &g = clinic::globals();
        g.reset(First);
        g.statdate0 = First;
        g.statdate1 = First.addDays(30);
        QSqlDatabase c = db->connection();
        QSqlQuery q = store::sql::exec(c,
            QStringLiteral("SELECT p.code FROM procedures p WHERE p.peoples = 0 AND EXISTS (SELECT 1 FROM "
                           "executors_procedures ep WHERE ep.proccode = p.code) ORDER BY p.code LIMIT 1"));
        q.next();
        const int proc = q.value(0).toInt();
        q.finish();
        QSqlQuery max = store::sql::exec(c, QStringLiteral("SELECT max(code) + 1 FROM patients"));
        max.next();
        patient = max.value(0).toInt();
        max.finish();
        store::sql::exec(c,
            QStringLiteral("INSERT INTO patients VALUES (?, 'Замерова Анна Ивановна', ?, ?, 'коммерческая')"),
            {patient, QStringLiteral("2030-03-01 00:00:00"), QStringLiteral("2030-06-01 23:59:00")});
        store::sql::exec(
            c, QStringLiteral("INSERT INTO patients_procedures VALUES (?, ?, 0, 'каждый день')"), {patient, proc});
    }
    static World &get()
    {
        static World world;
        return world;
    }
};

// The middle of a cell of the active page, in the form's coordinates, before any scrolling.
QPoint cell(board::frmschedule &form, int column, int row)
{
    board::PageFrame *f = form.pgfexecproc();
    return {board::Geometry::GridLeftInForm + 40 * (column - 1) + 20,
        board::Geometry::HeaderHeight + f->Height() - f->PageHeight() + 20 * (row - 1) + 10};
}

long peakRssMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void FloorGroupedCountQuery(benchmark::State &state)
{
    World &w = World::get();
    for (auto _ : state) {
        QSqlQuery q = store::sql::exec(w.db->connection(),
            QStringLiteral("SELECT execcode, proccode, substr(dt, 1, 10) AS day, substr(dt, 12, 5) AS slot, "
                           "count(*) FROM schedule WHERE dt >= ? AND dt < ? GROUP BY execcode, proccode, dt"),
            {QStringLiteral("2030-04-01"), QStringLiteral("2030-05-02")});
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(FloorGroupedCountQuery)->Unit(benchmark::kMillisecond);

// Opens the board from the menu and shows it; `before` runs after loading and before showing, `after` after the
// first paint. Returns the number of pages of the last board opened.
template<typename Before, typename After> int measureOpening(benchmark::State &state, Before before, After after)
{
    World::get();
    int pages = 0;
    for (auto _ : state) {
        auto form = std::make_unique<board::frmschedule>();
        form->resize(1200, 800);
        form->load();
        before(*form);
        form->show();
        form->repaint();
        after(*form);
        pages = form->pageCount();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = double(peakRssMb());
    return pages;
}

void OpenToFirstPageShown(benchmark::State &state)
{
    measureOpening(
        state, [](board::frmschedule &) {}, [](board::frmschedule &) {});
}
BENCHMARK(OpenToFirstPageShown)->Unit(benchmark::kMillisecond);

void OpenUntilEveryPageIsBuilt(benchmark::State &state)
{
    state.counters["pages"] = measureOpening(
        state, [](board::frmschedule &form) { form.buildAllPages(); }, [](board::frmschedule &) {});
}
BENCHMARK(OpenUntilEveryPageIsBuilt)->Unit(benchmark::kMillisecond);

// The first page shown and `schedule` buffered, which the board does right after showing the page.
void OpenUntilReadyToBook(benchmark::State &state)
{
    measureOpening(
        state, [](board::frmschedule &) {}, [](board::frmschedule &form) { form.scheduleTable(); });
}
BENCHMARK(OpenUntilReadyToBook)->Unit(benchmark::kMillisecond);

void BookingClick(benchmark::State &state)
{
    World &w = World::get();
    board::frmschedule form(w.patient);
    form.resize(1200, 800);
    form.load();
    form.show();
    form.scheduleTable();
    const int before = w.prompts.shown;
    const QPoint at = cell(form, 3, 1); // 3 April, a Wednesday
    for (auto _ : state) {
        form.mousedown(1, 0, at.x(), at.y());
        form.repaint();
        state.PauseTiming();
        form.mousedown(2, 0, at.x(), at.y());
        state.ResumeTiming();
    }
    state.counters["messages"] = w.prompts.shown - before;
}
BENCHMARK(BookingClick)->Unit(benchmark::kMillisecond);

void Series30Days(benchmark::State &state)
{
    World &w = World::get();
    board::frmschedule form(w.patient);
    form.resize(1200, 800);
    form.load();
    form.show();
    form.scheduleTable();
    const int before = w.prompts.shown;
    const QPoint at = cell(form, 1, 1);
    int booked = 0;
    for (auto _ : state) {
        form.mousedown(1, 2, at.x(), at.y());
        form.repaint();
        state.PauseTiming();
        QSqlQuery q = store::sql::exec(
            w.db->connection(), QStringLiteral("SELECT count(*) FROM schedule WHERE patcode = ?"), {w.patient});
        q.next();
        booked = q.value(0).toInt();
        q.finish();
        form.mousedown(2, 2, at.x(), at.y());
        state.ResumeTiming();
    }
    state.counters["booked"] = booked;
    state.counters["messages"] = w.prompts.shown - before;
}
BENCHMARK(Series30Days)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
