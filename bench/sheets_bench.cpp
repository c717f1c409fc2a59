// The printed sheets on large data (200 000 stored bookings): from the print action to the preview's first
// page painted, for the busiest executor's day list and for a guest's itinerary, and the sheets' queries
// alone as the floor.
#include "benchsupport.h"
#include "board/daylist.h"
#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "forms/itinerary.h"
#include "framework/printsheet.h"
#include "sample/sampledata.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

const QDate First(2030, 4, 1); // a Monday

struct World : benchsupport::SampleFile
{
    int executor = 0; // the executor with the most bookings on `Day`
    int patient = 0; // the guest with the most bookings from `First` on
    static constexpr int DayOffset = 2;

    World()
    {
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        executor = scalar(QStringLiteral("SELECT execcode FROM schedule WHERE dt >= ? AND dt < ? GROUP BY execcode "
                                         "ORDER BY count(*) DESC LIMIT 1"),
            {day().toString(Qt::ISODate), day().addDays(1).toString(Qt::ISODate)});
        patient = scalar(QStringLiteral("SELECT patcode FROM schedule WHERE dt >= ? GROUP BY patcode "
                                        "ORDER BY count(*) DESC LIMIT 1"),
            {First.toString(Qt::ISODate)});
    }
    static QDate day() { return First.addDays(DayOffset); }
    static World &get()
    {
        static World world;
        return world;
    }
};

// The preview shown and its first page painted, as the user waits for it.
void showPreview(const framework::Sheet &sheet)
{
    framework::SheetPreview preview(sheet);
    preview.resize(900, 1000);
    preview.show();
    QApplication::processEvents();
    auto *pages = preview.findChild<QPrintPreviewWidget *>();
    pages->repaint();
    benchmark::DoNotOptimize(pages->pageCount());
}

void ExecutorDayListToPreview(benchmark::State &state)
{
    World &w = World::get();
    int rows = 0;
    for (auto _ : state) {
        store::DataSession session(*w.db);
        const framework::Sheet sheet = board::executorDaySheet(session, w.executor, World::day(), First);
        showPreview(sheet);
        rows = 0;
        for (const framework::SheetGroup &g : sheet.groups)
            rows += int(g.rows.size());
    }
    state.counters["bookings"] = rows;
}
BENCHMARK(ExecutorDayListToPreview)->Unit(benchmark::kMillisecond);

void ItineraryToPreview(benchmark::State &state)
{
    World &w = World::get();
    int rows = 0;
    for (auto _ : state) {
        store::DataSession session(*w.db);
        const framework::Sheet sheet = forms::itinerarySheet(session, w.patient, First);
        showPreview(sheet);
        rows = 0;
        for (const framework::SheetGroup &g : sheet.groups)
            rows += int(g.rows.size());
    }
    state.counters["bookings"] = rows;
}
BENCHMARK(ItineraryToPreview)->Unit(benchmark::kMillisecond);

void FloorSheetQueries(benchmark::State &state)
{
    World &w = World::get();
    store::DataSession session(*w.db);
    const clinic::ClinicData data(session);
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.executorDay(w.executor, World::day()).size());
        benchmark::DoNotOptimize(data.executorTimetables(w.executor).size());
        benchmark::DoNotOptimize(data.guestBookingsFrom(w.patient, First).size());
    }
}
BENCHMARK(FloorSheetQueries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen(argc, argv);
}
