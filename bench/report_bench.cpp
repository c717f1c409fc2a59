// The doctor's monthly report on the large resort (6000 patients, 200 000 bookings, 40 procedures) as the user
// waits for it: from the close of the period dialog until the filled workbook is shown in a LibreOffice Calc that
// runs already (a private headless office on a pipe of its own). Beside it the floor: the report rows, their
// pivot and the ends count alone, without the spreadsheet.
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/dates.h"
#include "forms/frmselectdoctor.h"
#include "forms/reports.h"
#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "privateoffice.h"
#include "reports/monthreport.h"
#include "reports/spreadsheet.h"
#include "sample/sampledata.h"
#include "store/database.h"
#include "store/datasession.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// The working period, and the month of the report, begin on the first of this month: the period dialog's
// calendar starts on today, so OK there picks it.
const QDate First(QDate::currentDate().year(), QDate::currentDate().month(), 1);
constexpr qint64 Doctor = 1;

struct World
{
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<PrivateOffice> office;

    World()
    {
        db = std::make_unique<store::Database>(dir.filePath(QStringLiteral("virando.db")));
        clinic::defineTables(*db);
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        framework::app().database = db.get();
        clinic::globals().reset(First);
        // Started here, outside the measurement: the report meets an office that runs already.
        office = std::make_unique<PrivateOffice>();
    }
    // Made at the first use and ended by main() while the application still runs.
    static std::unique_ptr<World> &instance()
    {
        static std::unique_ptr<World> world;
        return world;
    }
    static World &get()
    {
        if (!instance())
            instance() = std::make_unique<World>();
        return *instance();
    }
};

void setCounters(benchmark::State &state, const reports::MonthReport &report)
{
    state.counters["patients"] = double(report.patients.size());
    state.counters["procedures"] = double(report.procedures.size());
}

void FloorReportRowsAndPivot(benchmark::State &state)
{
    World &w = World::get();
    std::optional<reports::MonthReport> report;
    for (auto _ : state) {
        store::DataSession session(*w.db);
        report = reports::gatherMonthReport(session, Doctor, forms::dates::monthNumber(First));
        benchmark::DoNotOptimize(report);
    }
    if (!report) {
        state.SkipWithError("nothing to report");
        return;
    }
    setCounters(state, *report);
}
BENCHMARK(FloorReportRowsAndPivot)->Unit(benchmark::kMillisecond);

// The routine `reports` with both dialogs answered OK at once; the clock starts as the period dialog closes and
// stops when the workbook has been shown and released.
void ReportFromDialogsCloseToWorkbookShown(benchmark::State &state)
{
    World::get();
    QElapsedTimer sinceClose;
    framework::DialogRunner::setHandler([&sinceClose](QDialog &dialog) {
        if (auto *doctor = qobject_cast<forms::frmselectdoctor *>(&dialog))
            doctor->cmdOk->click();
        else if (auto *period = qobject_cast<forms::dates *>(&dialog))
            period->cmdOk->click();
        sinceClose.start();
        return dialog.result();
    });
    reports::Spreadsheet office;
    office.attach();
    for (auto _ : state) {
        forms::reports();
        state.SetIterationTime(double(sinceClose.nsecsElapsed()) / 1e9);
        // Outside the clock: each report meets the office as the user's would be, without the workbooks of
        // the iterations before, which slow every later one.
        office.discardWorkbooks();
    }
    framework::DialogRunner::setHandler({});
    store::DataSession session(*World::get().db);
    if (const auto report = reports::gatherMonthReport(session, Doctor, forms::dates::monthNumber(First)))
        setCounters(state, *report);
}
BENCHMARK(ReportFromDialogsCloseToWorkbookShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    World::instance().reset();
    benchmark::Shutdown();
    return 0;
}
