// The timetables form on large data with years of history (100 pairs, each with a new version every quarter for
// five years, 200 000 stored bookings): opening until the grid has painted, a move to the next pair and the switch
// to the latest version, each through the event loop until the grid has painted again; and the tables of the
// export of the busiest pair over 31 days, beside the plain indexed read of that pair's bookings as the floor. The
// spreadsheet's own part is measured in xlstable_bench.
#include "benchsupport.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/execprocbtns.h"
#include "forms/execprocdata.h"
#include "forms/frmexecproc.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "framework/recordgrid.h"
#include "sample/fileconnection.h"
#include "sample/sampledata.h"
#include "store/codec.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

const QDate First(2030, 4, 1); // a Monday
constexpr int Versions = 20; // one a quarter, five years back

struct World : benchsupport::SampleFile
{
    benchsupport::SilentPrompter prompts;
    qint64 execcode = 0, proccode = 0; // the pair with the most bookings in the period
    int rows = 0;

    World()
    {
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        const sample::FileConnection tool(*db);
        QSqlDatabase c = tool.db();
        // The history: earlier versions of every pair, ten slots each.
        store::sql::exec(c, QStringLiteral("BEGIN"));
        QSqlQuery pairs = store::sql::exec(c, QStringLiteral("SELECT execcode, proccode FROM executors_procedures"));
        QList<std::pair<qint64, qint64>> all;
        while (pairs.next())
            all.append({pairs.value(0).toLongLong(), pairs.value(1).toLongLong()});
        pairs.finish();
        for (const auto &[e, p] : all) {
            for (int v = 1; v <= Versions; ++v) {
                const QString from = store::codec::dayText(First.addMonths(-3 * v));
                for (int s = 0; s < 10; ++s)
                    store::sql::exec(c,
                        QStringLiteral("INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) "
                                       "VALUES (?, ?, ?, 30, ?)"),
                        {e, p, QStringLiteral("%1:00").arg(8 + s, 2, 10, QLatin1Char('0')), from});
            }
        }
        store::sql::exec(c, QStringLiteral("COMMIT"));
        QSqlQuery busy = store::sql::exec(c,
            QStringLiteral("SELECT execcode, proccode FROM schedule WHERE dt >= ? AND dt < ? GROUP BY execcode, "
                           "proccode ORDER BY count(*) DESC LIMIT 1"),
            {QStringLiteral("2030-04-01"), QStringLiteral("2030-05-02")});
        busy.next();
        execcode = busy.value(0).toLongLong();
        proccode = busy.value(1).toLongLong();
        busy.finish();
        QSqlQuery count = store::sql::exec(c, QStringLiteral("SELECT count(*) FROM graphics"));
        count.next();
        rows = count.value(0).toInt();
        count.finish();
        framework::app().database = db.get();
        framework::setPrompter(&prompts);
        clinic::Globals &g = clinic::globals();
        g.reset(First);
        g.statdate0 = First;
        g.statdate1 = First.addDays(30);
    }
    static World &get()
    {
        static World world;
        return world;
    }
};

// Runs the event loop until the widget has painted.
void untilPainted(QWidget *widget)
{
    benchsupport::PaintWatch watch(widget);
    widget->update();
    watch.wait();
}

std::unique_ptr<forms::frmexecproc> openForm()
{
    auto form = std::make_unique<forms::frmexecproc>(nullptr, First);
    form->load();
    form->show();
    untilPainted(form->grdGraphics->viewport());
    return form;
}

void OpenUntilTheGridHasPainted(benchmark::State &state)
{
    World &w = World::get();
    for (auto _ : state) {
        auto form = openForm();
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
    state.counters["graphics_rows"] = w.rows;
}
BENCHMARK(OpenUntilTheGridHasPainted)->Unit(benchmark::kMillisecond);

void NextPairUntilPainted(benchmark::State &state)
{
    World::get();
    auto form = openForm();
    for (auto _ : state) {
        if (!form->Picbtns1->cmdNext->isEnabled()) {
            state.PauseTiming();
            form->Picbtns1->cmdTop->click();
            untilPainted(form->grdGraphics->viewport());
            state.ResumeTiming();
        }
        form->Picbtns1->cmdNext->click();
        untilPainted(form->grdGraphics->viewport());
    }
}
BENCHMARK(NextPairUntilPainted)->Unit(benchmark::kMillisecond);

void ToggleViewUntilPainted(benchmark::State &state)
{
    World::get();
    auto form = openForm();
    for (auto _ : state) {
        form->cmdTime->click();
        untilPainted(form->grdGraphics->viewport());
    }
}
BENCHMARK(ToggleViewUntilPainted)->Unit(benchmark::kMillisecond);

// The floor: the pair's bookings of the period read straight through their index, nothing more.
void FloorBookingsRangeRead(benchmark::State &state)
{
    World &w = World::get();
    const clinic::Globals &g = clinic::globals();
    int bookings = 0;
    const sample::FileConnection tool(*w.db);
    for (auto _ : state) {
        QSqlQuery q = store::sql::exec(tool.db(),
            QStringLiteral(
                "SELECT patcode, dt FROM schedule WHERE execcode = ? AND proccode = ? AND dt >= ? AND dt < ?"),
            {w.execcode, w.proccode, store::codec::dayText(g.statdate0),
                store::codec::dayText(g.statdate1.addDays(1))});
        bookings = 0;
        while (q.next())
            ++bookings;
    }
    state.counters["bookings"] = bookings;
}
BENCHMARK(FloorBookingsRangeRead)->Unit(benchmark::kMillisecond);

void PairBookingsOfThePeriod(benchmark::State &state)
{
    World &w = World::get();
    store::DataSession s(*w.db);
    const clinic::Globals &g = clinic::globals();
    int bookings = 0;
    for (auto _ : state)
        bookings = int(forms::execproc::pairBookings(s, w.execcode, w.proccode, g.statdate0, g.statdate1).size());
    state.counters["bookings"] = bookings;
}
BENCHMARK(PairBookingsOfThePeriod)->Unit(benchmark::kMillisecond);

void ExportTablesOfTheBusiestPair(benchmark::State &state)
{
    World &w = World::get();
    store::DataSession s(*w.db);
    const clinic::Globals &g = clinic::globals();
    int slotRows = 0;
    for (auto _ : state) {
        const QList<forms::execproc::Booking> bookings
            = forms::execproc::pairBookings(s, w.execcode, w.proccode, g.statdate0, g.statdate1);
        const QList<clinic::TimetableRow> timetable = forms::execproc::savedTimetable(s, w.execcode, w.proccode);
        forms::execproc::bookedSlots(
            s, bookings, forms::execproc::exportSlots(timetable, g.statdate1), g.statdate0, g.statdate1);
        slotRows = forms::execproc::bookedTimetable(s).recordCount();
    }
    state.counters["slot_rows"] = slotRows;
}
BENCHMARK(ExportTablesOfTheBusiestPair)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen(argc, argv);
}
