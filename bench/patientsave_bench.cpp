// The patients form's save on large data (6 000 patients, 200 000 bookings): from the click on the save button
// with a new patient and twenty prescriptions pending to the form painted again, and from the click on the
// delete button (answered Yes) for a patient with thirty bookings after the working date to the form painted
// on the next patient.
#include "benchsupport.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "sample/fileconnection.h"
#include "sample/sampledata.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/query.h"
#include "store/sqlite/sql.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

namespace {

// Drives the real patients form over one filled sample database and times a click by what it
// causes, up to a repaint. World fills the database once and installs it, a prompter and the
// working date as application-wide state; both benchmarks share it, so rows added by one run are
// still there for the next. Each benchmark fetches World before it creates its form, prepares its
// rows with the clock paused, arms a paint watch, then clicks with the clock running. The counters
// let a reader check that the measured work really took place.
const QDate First(2030, 4, 1); // a Monday
const int Prescriptions = 20;
const int LaterBookings = 30;

// Agrees to every question, whichever answer is its default, so that the deletion goes on; counts the messages.
class AgreeingPrompter : public framework::Prompter
{
public:
    framework::Answer ask(const QString &, const QString &, framework::Buttons buttons, framework::Icon) override
    {
        ++shown;
        switch (buttons) {
        // Yes is returned even where No is the default, as pressing Enter there would cancel the
        // deletion.
        case framework::Buttons::YesNo:
        case framework::Buttons::YesNoCancel:
        case framework::Buttons::YesNoDefaultNo:
            return framework::Answer::Yes;
        default:
            return framework::Answer::Ok;
        }
    }
    int shown = 0;
};

struct World : benchsupport::SampleFile
{
    AgreeingPrompter prompts;
    QList<qint64> procedures;

    World()
    {
        sample::SampleData::fill(*db, sample::SampleSize::large(), First);
        framework::app().database = db.get();
        framework::setPrompter(&prompts);
        clinic::globals().reset(First);
        store::Query q(*db, QStringLiteral("SELECT code FROM procedures ORDER BY code LIMIT ?"), {Prescriptions});
        while (q.next())
            procedures << q.value(0).toLongLong();
        // Keeps the number of prescriptions at twenty when the sample has fewer procedures: with
        // 15 found, the first is repeated five times. At least one procedure must exist, since
        // constFirst() needs a non-empty list.
        while (procedures.size() < Prescriptions)
            procedures << procedures.constFirst();
    }
    static World &get()
    {
        // Built on the first call and kept until the program ends, so filling the database is paid
        // for once and outside the timed loops.
        static World world;
        return world;
    }

    // A guest stored by another workstation, with bookings from the day after the working date on; its code.
    qint64 storeLeavingGuest() const
    {
        const sample::FileConnection tool(*db);
        QSqlDatabase c = tool.db();
        // Takes SQLite's write lock at once, so no other connection can store a patient between
        // reading the greatest code and inserting the guest.
        store::sql::exec(c, QStringLiteral("BEGIN IMMEDIATE"));
        // Adding the count puts the code above every stored one: with a greatest code of 6000 and
        // 6000 patients it is 12000. The deletion benchmark relies on this to find the guest at
        // the bottom of the cursor.
        const qint64 code = scalar(QStringLiteral("SELECT max(code) FROM patients"))
            + scalar(QStringLiteral("SELECT count(*) FROM patients"));
        store::sql::exec(c,
            QStringLiteral(
                "INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, 'Уходящий', ?, ?, "
                "'коммерческая')"),
            {code, First.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"),
                First.addDays(LaterBookings + 1).toString(Qt::ISODate) + QStringLiteral(" 23:59:00")});
        // Counts n from 1 to 30, one booking a day at 09:00 from 2 April to 1 May 2030, all for a
        // single executor and procedure pair. The guest's stay ends on 2 May, so it covers them
        // all.
        store::sql::exec(c,
            QStringLiteral("WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d WHERE n < ?) "
                           "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                           "SELECT date(?, '+' || d.n || ' days') || ' 09:00:00', ep.proccode, ep.execcode, ?, 30, 0 "
                           "FROM d CROSS JOIN (SELECT execcode, proccode FROM executors_procedures LIMIT 1) ep"),
            {LaterBookings, First.toString(Qt::ISODate), code});
        store::sql::exec(c, QStringLiteral("COMMIT"));
        return code;
    }
};

struct PatientsForm
{
    forms::frmpatients form;
    PatientsForm()
    {
        form.resize(900, 600);
        form.load();
        form.show();
        form.Picbtns1->cmdEnd->click();
        // Lets the first paints finish here, so that they do not fall into a measurement.
        QCoreApplication::processEvents();
    }
};

void SaveNewPatientWithPrescriptions(benchmark::State &state)
{
    World &w = World::get();
    PatientsForm patients;
    forms::frmpatients &f = patients.form;
    store::DataSession &s = f.session();
    benchsupport::PaintWatch painted(f.Picbtns1->cmdAdd);
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Picbtns1->cmdEdit->click();
        store::Cursor &p = s.cursor(clinic::table::patients);
        p.append();
        // The number restarts at 1 whenever the benchmark function is called again, so names can
        // repeat; the patients are told apart by code.
        p.setValue(QStringLiteral("name"), QStringLiteral("Новый %1").arg(++number));
        p.setValue(QStringLiteral("begintime"), QDateTime(First, QTime(0, 0)));
        p.setValue(QStringLiteral("endtime"), QDateTime(First.addDays(20), QTime(23, 59)));
        p.setValue(QStringLiteral("passtype"), QStringLiteral("коммерческая"));
        // No code is set above: it is read back from the appended row, so the prescriptions can
        // point to their patient before anything is saved.
        const QVariant code = p.value(QStringLiteral("code"));
        store::Cursor &rx = s.cursor(clinic::table::patients_procedures);
        for (const qint64 proc : std::as_const(w.procedures)) {
            rx.append();
            rx.setValue(QStringLiteral("patcode"), code);
            rx.setValue(QStringLiteral("proccode"), proc);
            rx.setValue(QStringLiteral("proccount"), 1);
            rx.setValue(QStringLiteral("frequency"), QStringLiteral("неважно"));
        }
        // Paints caused by the preparation are handled before the watch is armed, or one of them
        // could be taken for the paint after the save.
        QCoreApplication::processEvents();
        painted.arm();
        state.ResumeTiming();
        f.Picbtns1->cmdAdd->click(); // the save
        if (!painted.wait()) {
            state.SkipWithError("the form did not paint");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            return;
        }
    }
    // Counts over all calls so far, since saved patients stay in the database; twenty for each
    // saved patient.
    state.counters["stored"] = w.scalar(QStringLiteral("SELECT count(*) FROM patients_procedures WHERE patcode IN "
                                                       "(SELECT code FROM patients WHERE name LIKE 'Новый%')"));
    state.counters["messages"] = w.prompts.shown;
}
BENCHMARK(SaveNewPatientWithPrescriptions)->Unit(benchmark::kMillisecond);

void DeletePatientWithLaterBookings(benchmark::State &state)
{
    World &w = World::get();
    PatientsForm patients;
    forms::frmpatients &f = patients.form;
    benchsupport::PaintWatch painted(f.txtName);
    // The prompter is shared with the other benchmark, so its count so far is subtracted at the
    // end.
    const int asked = w.prompts.shown;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a guest of its own, because the deletion uses it up.
        const qint64 guest = w.storeLeavingGuest();
        store::Cursor &p = f.session().cursor(clinic::table::patients);
        // Stored last; the end button is disabled while the form stands on the last patient already.
        p.refresh();
        p.goBottom();
        f.session().select(clinic::table::patients);
        QCoreApplication::processEvents();
        // Stops before the click if the form stands on anyone else, as the deletion would then
        // remove a sample patient and measure the wrong work.
        if (p.value(QStringLiteral("code")).toLongLong() != guest) {
            state.SkipWithError("the guest is not shown");
            return;
        }
        painted.arm();
        state.ResumeTiming();
        f.Picbtns1->cmdDelete->click();
        // The deletion is done within the click; the form paints after it.
        state.PauseTiming();
        const bool deleted = w.scalar(QStringLiteral("SELECT count(*) FROM patients WHERE code = ?"), {guest}) == 0;
        state.ResumeTiming();
        if (!deleted) {
            state.SkipWithError("the guest was not deleted");
            return;
        }
        if (!painted.wait()) {
            state.SkipWithError("the form did not paint");
            return;
        }
    }
    // Zero when every guest went together with the bookings; the second count covers the whole
    // schedule and finds bookings whose patient no longer exists.
    state.counters["left"] = w.scalar(QStringLiteral("SELECT count(*) FROM patients WHERE name = 'Уходящий'"))
        + w.scalar(QStringLiteral("SELECT count(*) FROM schedule WHERE patcode NOT IN (SELECT code FROM patients)"));
    state.counters["messages"] = w.prompts.shown - asked;
}
BENCHMARK(DeletePatientWithLaterBookings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::runOffscreen(argc, argv);
}
