// The printed sheets on large data (200 000 stored bookings): from the print action to the preview's first
// page painted, for the busiest executor's day list and for a guest's itinerary, and the sheets' queries
// alone as the floor. For the busiest day list also through the event loop as the user sees it: until the
// preview's pages begin to paint, and until the preview holds every page.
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
#include <QElapsedTimer>
#include <QGraphicsView>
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

// Notes the time at the first paint of the preview's pages.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *viewport, const QElapsedTimer &clock) : m_clock(clock) { viewport->installEventFilter(this); }
    qint64 at = -1; // ns

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = m_clock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

void dayListShown(benchmark::State &state, bool everyPage)
{
    World &w = World::get();
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        store::DataSession session(*w.db);
        framework::SheetPreview preview(board::executorDaySheet(session, w.executor, World::day(), First));
        preview.resize(900, 1000);
        preview.show();
        auto *view = preview.findChild<QPrintPreviewWidget *>()->findChild<QGraphicsView *>();
        FirstPaint painted(view->viewport(), clock);
        while (painted.at < 0 && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        while (everyPage && !preview.allShown() && clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(double(everyPage ? clock.nsecsElapsed() : painted.at) / 1e9);
        pages = preview.pagesShown();
    }
    state.counters["pages"] = pages;
}

void BusiestDayListToFirstPageShown(benchmark::State &state)
{
    dayListShown(state, false);
}
BENCHMARK(BusiestDayListToFirstPageShown)->Unit(benchmark::kMillisecond)->UseManualTime();

void BusiestDayListToEveryPageShown(benchmark::State &state)
{
    dayListShown(state, true);
}
BENCHMARK(BusiestDayListToEveryPageShown)->Unit(benchmark::kMillisecond)->UseManualTime();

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
