// The patient's views opened from the patients form on large data (100 pairs, 200 000 bookings of the month
// around the period and two years of history, 500 000 more): from the click on "Расписание для пациента" to the
// bookings list painted, and from the click on "Доктора" to the doctors form painted; the patient's bookings
// read with one query as the floor. And the patients form itself opened, to its window painted, among 6 700 and
// among 340 000 guests with three prescriptions each, beside the whole of both tables read as the floor of a
// form that would read them whole.
#include "benchsupport.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/frmgrdprc.h"
#include "forms/frmpatdoct.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "sample/fileconnection.h"
#include "sample/sampledata.h"
#include "store/database.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>
#include <memory>

namespace {

const QDate First(2030, 4, 1); // a Monday

struct World : benchsupport::SampleFile
{
    benchsupport::SilentPrompter prompts;
    qint64 patient = 0; // the last one: the form's end button reaches it
    int bookings = 0; // of the patient
    int stored = 0; // of everybody

    World()
    {
        sample::SampleSize size = sample::SampleSize::large();
        size.historyYears = 2;
        size.historyBookings = 500000;
        sample::SampleData::fill(*db, size, First);
        framework::app().database = db.get();
        framework::setPrompter(&prompts);
        clinic::globals().reset(First);
        patient = scalar(QStringLiteral("SELECT max(code) FROM patients"));
        // A guest of three weeks with two sessions a day, and three doctors.
        const sample::FileConnection tool(*db);
        QSqlDatabase c = tool.db();
        store::sql::exec(c, QStringLiteral("BEGIN"));
        store::sql::exec(c,
            QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 41) "
                           "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                           "SELECT date(?, '+' || (d.n / 2) || ' days') || CASE d.n % 2 WHEN 0 THEN ' 09:00:00' "
                           "ELSE ' 15:00:00' END, ep.proccode, ep.execcode, ?, 30, 0 FROM d "
                           "CROSS JOIN (SELECT execcode, proccode FROM executors_procedures LIMIT 1) ep"),
            {First.toString(Qt::ISODate), patient});
        store::sql::exec(c,
            QStringLiteral("INSERT INTO patients_doctors SELECT ?, code, ? FROM doctors ORDER BY code LIMIT 3"),
            {patient, First.toString(Qt::ISODate)});
        store::sql::exec(c, QStringLiteral("COMMIT"));
        bookings = scalar(QStringLiteral("SELECT count(*) FROM schedule WHERE patcode = ?"), {patient});
        stored = scalar(QStringLiteral("SELECT count(*) FROM schedule"));
    }
    static World &get()
    {
        static World world;
        return world;
    }
};

// The window of the kind opened last, found among the top-level windows.
template<typename Form> Form *openedForm()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *f = qobject_cast<Form *>(w); f && f->isVisible())
            return f;
    }
    return nullptr;
}

// Clicks the button and waits, through the event loop, until the form it opens has painted `painted(form)`.
template<typename Form, typename Painted>
void clickUntilPainted(benchmark::State &state, QPushButton *button, Painted painted)
{
    for (auto _ : state) {
        button->click();
        Form *form = openedForm<Form>();
        if (!form) {
            state.SkipWithError("nothing opened");
            return;
        }
        benchsupport::PaintWatch(painted(*form)).wait();
        state.PauseTiming();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

struct PatientsForm
{
    forms::frmpatients form;
    PatientsForm()
    {
        form.load();
        form.show();
        form.Picbtns1->cmdEnd->click();
        QCoreApplication::processEvents();
    }
};

void ClickToBookingsPainted(benchmark::State &state)
{
    World &w = World::get();
    PatientsForm patients;
    clickUntilPainted<forms::frmgrdprc>(
        state, patients.form.cmdPatientSchedule, [](forms::frmgrdprc &f) { return f.grdSchedule->viewport(); });
    state.counters["bookings"] = w.bookings;
    state.counters["stored"] = w.stored;
    state.counters["messages"] = w.prompts.shown;
}
BENCHMARK(ClickToBookingsPainted)->Unit(benchmark::kMillisecond);

void ClickToDoctorsPainted(benchmark::State &state)
{
    World &w = World::get();
    PatientsForm patients;
    clickUntilPainted<forms::frmpatdoct>(
        state, patients.form.cmdDoctors, [](forms::frmpatdoct &f) { return static_cast<QWidget *>(f.cboDoctor); });
    state.counters["messages"] = w.prompts.shown;
}
BENCHMARK(ClickToDoctorsPainted)->Unit(benchmark::kMillisecond);

// The floor: the patient's bookings read with one query along the patient's index.
void FloorPatientsBookings(benchmark::State &state)
{
    World &w = World::get();
    int read = 0;
    const sample::FileConnection tool(*w.db);
    for (auto _ : state) {
        QSqlQuery q = store::sql::exec(tool.db(),
            QStringLiteral("SELECT dt, proccode, execcode, patcode, length, money FROM schedule WHERE patcode = ?"),
            {w.patient});
        read = 0;
        while (q.next())
            ++read;
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = read;
}
BENCHMARK(FloorPatientsBookings)->Unit(benchmark::kMillisecond);

// The large resort's 6 000 guests with their prescriptions, topped up to `guests` by guests of three
// prescriptions each.
struct Guests : benchsupport::SampleFile
{
    benchsupport::SilentPrompter prompts;
    explicit Guests(int guests)
    {
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        const sample::FileConnection tool(*db);
        QSqlDatabase c = tool.db();
        store::sql::exec(c, QStringLiteral("BEGIN"));
        const int stored = scalar(QStringLiteral("SELECT count(*) FROM patients"));
        const int top = scalar(QStringLiteral("SELECT max(code) FROM patients"));
        store::sql::exec(c,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO patients (code, name, begintime, endtime, passtype) "
                           "SELECT ? + i, 'Гость ' || i, '2029-01-01 00:00:00', '2029-01-21 23:59:00', "
                           "'коммерческая' FROM n"),
            {std::max(0, guests - stored), top});
        store::sql::exec(c,
            QStringLiteral("INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) "
                           "SELECT p.code, pr.code, 10, 'каждый день' FROM patients p "
                           "JOIN (SELECT code FROM procedures ORDER BY code LIMIT 3) pr WHERE p.code > ?"),
            {top});
        store::sql::exec(c, QStringLiteral("COMMIT"));
    }
    static Guests &get(int guests)
    {
        static std::map<int, std::unique_ptr<Guests>> worlds;
        std::unique_ptr<Guests> &w = worlds[guests];
        if (!w)
            w = std::make_unique<Guests>(guests);
        framework::app().database = w->db.get();
        framework::setPrompter(&w->prompts);
        clinic::globals().reset(First);
        return *w;
    }
};

// From nothing to the patients form painted, on its first patient.
void PatientsFormOpenPainted(benchmark::State &state)
{
    Guests &w = Guests::get(int(state.range(0)));
    int patients = 0;
    int prescriptions = 0;
    for (auto _ : state) {
        auto *form = new forms::frmpatients;
        form->load();
        benchsupport::PaintWatch watch(form);
        form->show();
        watch.wait();
        state.PauseTiming();
        patients = form->session().cursor(clinic::table::patients).recordCount();
        prescriptions = form->session().cursor(clinic::table::patients_procedures).recordCount();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["guests"] = w.scalar(QStringLiteral("SELECT count(*) FROM patients"));
    state.counters["patients read"] = patients;
    state.counters["prescriptions shown"] = prescriptions;
    state.counters["messages"] = w.prompts.shown;
}
BENCHMARK(PatientsFormOpenPainted)->Arg(6700)->Arg(340000)->Unit(benchmark::kMillisecond);

// The floor of a form that reads both of its tables whole: every guest and every prescription through cursors.
void FloorPatientsTablesWhole(benchmark::State &state)
{
    Guests &w = Guests::get(int(state.range(0)));
    int read = 0;
    for (auto _ : state) {
        store::DataSession s(*w.db);
        read = s.open(clinic::table::patients).recordCount();
        read += s.open(clinic::table::patients_procedures).recordCount();
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = read;
}
BENCHMARK(FloorPatientsTablesWhole)->Arg(6700)->Arg(340000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen(argc, argv);
}
