// The executor load overview on large data (100 pairs, 200 000 stored bookings, and two years of history at
// the sessions of the measured guest's pairs): from the click on "Загруженность исполнителей" to the list
// painted, for a guest with 10 prescribed procedures; the computation of the loads alone; and its three
// grouped queries as the floor.
#include "benchsupport.h"
#include "board/prelude.h"
#include "clinic/data/clinicdata.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "framework/appcontext.h"
#include "framework/dialogrunner.h"
#include "framework/listwindow.h"
#include "framework/prompter.h"
#include "framework/recordgrid.h"
#include "sample/fileconnection.h"
#include "sample/sampledata.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace {

const QDate First(2030, 4, 1); // a Monday
constexpr int Prescriptions = 10;
constexpr int HistoryDays = 730;

struct World : benchsupport::SampleFile
{
    benchsupport::SilentPrompter prompts;
    int patient = 0;
    int rows = 0; // of the overview

    World()
    {
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        framework::app().database = db.get();
        framework::setPrompter(&prompts);
        clinic::Globals &g = clinic::globals();
        g.reset(First);
        g.statdate0 = First;
        g.statdate1 = First.addDays(30);

        const sample::FileConnection tool(*db);
        QSqlDatabase c = tool.db();
        store::sql::exec(c, QStringLiteral("BEGIN"));
        patient = scalar(QStringLiteral("SELECT max(code) + 100 FROM patients"));
        store::sql::exec(c,
            QStringLiteral("INSERT INTO patients VALUES (?, 'Замерова Анна Ивановна', ?, ?, 'коммерческая')"),
            {patient, QStringLiteral("2030-03-25 00:00:00"), QStringLiteral("2030-05-01 23:59:00")});
        // Ten procedures given by the most executors.
        store::sql::exec(c,
            QStringLiteral("INSERT INTO patients_procedures SELECT ?, proccode, 10, 'каждый день' FROM "
                           "executors_procedures GROUP BY proccode ORDER BY count(*) DESC, proccode LIMIT ?"),
            {patient, Prescriptions});
        // Two years of past bookings at every session of those pairs, one a session.
        store::sql::exec(c,
            QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < ?) "
                           "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                           "SELECT date(?, '-' || d.n || ' days') || ' ' || g.begintime || ':00', g.proccode, "
                           "g.execcode, 1, g.length, 0 FROM d CROSS JOIN (SELECT DISTINCT g.execcode, g.proccode, "
                           "g.begintime, g.length FROM graphics g JOIN patients_procedures pp "
                           "ON pp.proccode = g.proccode AND pp.patcode = ?) g"),
            {HistoryDays, First.toString(Qt::ISODate), patient});
        store::sql::exec(c, QStringLiteral("COMMIT"));
    }
    static World &get()
    {
        static World world;
        return world;
    }
};

void FloorThreeQueries(benchmark::State &state)
{
    World &w = World::get();
    store::DataSession session(*w.db);
    int read = 0;
    for (auto _ : state) {
        const clinic::ClinicData q(session);
        read = int(q.prescribedPairs(w.patient).size() + q.prescribedTimetables(w.patient).size()
            + q.prescribedBookings(w.patient, First, First.addDays(30)).size());
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows_read"] = read;
}
BENCHMARK(FloorThreeQueries)->Unit(benchmark::kMillisecond);

void ComputeLoads(benchmark::State &state)
{
    World &w = World::get();
    store::DataSession session(*w.db);
    int rows = 0;
    for (auto _ : state) {
        rows = int(board::executorLoads(session, w.patient, First, First.addDays(30)).size());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(ComputeLoads)->Unit(benchmark::kMillisecond);

// The click on the form's button, through the event loop until the list window has painted its rows.
void ClickToListPainted(benchmark::State &state)
{
    World &w = World::get();
    forms::frmpatients form;
    form.load();
    form.show();
    form.Picbtns1->cmdEnd->click(); // the measured guest has the greatest code
    QCoreApplication::processEvents();
    int rows = 0;
    framework::DialogRunner::setHandler([&rows](QDialog &d) {
        auto &list = static_cast<framework::ListWindow &>(d);
        benchsupport::PaintWatch watch(list.grid()->viewport());
        d.show();
        watch.wait();
        rows = list.grid()->model()->rowCount();
        d.hide();
        return int(QDialog::Rejected);
    });
    for (auto _ : state)
        form.cmdLoad->click();
    framework::DialogRunner::setHandler({});
    state.counters["rows"] = rows;
    state.counters["messages"] = w.prompts.shown;
}
BENCHMARK(ClickToListPainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen(argc, argv);
}
