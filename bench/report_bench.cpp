// The doctor's monthly report as the user waits for it: from the close of the period dialog until the filled
// workbook is shown in a LibreOffice Calc that runs already (a private office on a pipe of its own). Beside it
// the floor: the report rows, their pivot and the ends count alone, without the spreadsheet.
//
// One resort per run (--world=NAME):
//   month    6000 patients of the working month and the month before it, 200 000 bookings, 40 procedures
//   history  the same, plus three years of history: about 112 000 patients, 3 200 000 bookings
// The sample databases are made once and kept in --data=DIR (default bench-data in the working directory), one
// per world and month, since the report's month is the present one; the report only reads them.
// --office=visible starts the office with its windows (under a display, e.g. xvfb-run) in place of headless.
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The working period, and the month of the report, begin on the first of this month: the period dialog's
// calendar starts on today, so OK there picks it.
const QDate First(QDate::currentDate().year(), QDate::currentDate().month(), 1);
constexpr qint64 Doctor = 1;

struct Options
{
    std::string world = "month";
    QString dataDir = QStringLiteral("bench-data");
    bool headless = true;
};

struct World
{
    std::unique_ptr<store::Database> db;
    std::unique_ptr<PrivateOffice> office;

    explicit World(const Options &options)
    {
        sample::SampleSize size = sample::SampleSize::large();
        if (options.world == "history") {
            size.historyYears = 3;
            size.historyBookings = 3000000;
        }
        QDir().mkpath(options.dataDir);
        const QString path = QDir(options.dataDir)
                                 .filePath(QStringLiteral("report-%1-%2.db")
                                               .arg(QString::fromStdString(options.world), First.toString("yyyy-MM")));
        if (!QFile::exists(path)) {
            const QString building = path + QStringLiteral(".part");
            QFile::remove(building);
            {
                store::Database made(building);
                clinic::defineTables(made);
                sample::SampleData::fill(made, size, First);
            }
            QFile::rename(building, path);
        }
        db = std::make_unique<store::Database>(path);
        clinic::defineTables(*db);
        framework::app().database = db.get();
        clinic::globals().reset(First);
        // Started here, outside the measurement: the report meets an office that runs already.
        office = std::make_unique<PrivateOffice>(options.headless);
    }
    // Made by main() before the benchmarks and ended there while the application still runs.
    static std::unique_ptr<World> &instance()
    {
        static std::unique_ptr<World> world;
        return world;
    }
    static World &get() { return *instance(); }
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
    Options options;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--world=", 8) == 0)
            options.world = argv[i] + 8;
        else if (std::strncmp(argv[i], "--data=", 7) == 0)
            options.dataDir = QString::fromLocal8Bit(argv[i] + 7);
        else if (std::strcmp(argv[i], "--office=visible") == 0)
            options.headless = false;
        else
            rest.push_back(argv[i]);
    }
    if (options.world != "month" && options.world != "history") {
        std::fprintf(stderr, "report_bench: --world is month or history\n");
        return 2;
    }
    int restc = int(rest.size());
    rest.push_back(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(restc, rest.data());
    benchmark::Initialize(&restc, rest.data());
    World::instance() = std::make_unique<World>(options);
    benchmark::AddCustomContext("world", options.world);
    benchmark::AddCustomContext("office", options.headless ? "headless" : "visible");
    benchmark::RunSpecifiedBenchmarks();
    World::instance().reset();
    benchmark::Shutdown();
    return 0;
}
