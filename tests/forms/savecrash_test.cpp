// A workstation killed in the middle of an operation leaves all of it stored or none: a new patient saved with
// twenty prescriptions through the patients form, a patient deleted with the bookings after the working date,
// a timetable version copied whole. The operation runs in a child process that kills itself just before, or
// while the engine runs, the k-th statement of its commit, for every k in turn, and under kills of the test's
// own at moments of chance;
// after each kill the file is checked whole and the operation found either stored or not at all.
#include "forms/execprocbtns.h"
#include "forms/frmexecproc.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "store/sqlite/sql.h"
#include "support/childprogram.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QThread>
#include <QToolButton>

#include <csignal>
#include <cstring>
#include <random>
#include <sqlite3.h>

namespace formstest {
namespace {

const QDate Today(2012, 3, 20);
const int Prescriptions = 20;
const int LaterBookings = 30;
const int EarlierBookings = 3;
const int VersionRows = 20;

// ---- the child: one operation of the program, killed at a statement of its commit -------------------------

// Counts the statements from the first BEGIN of the operation on; kills the process just before the k-th, or
// while the engine runs it (a few steps of its program in: a write half done).
struct KillPoint
{
    int k = 0; // 0: never
    bool during = false;
    ::sqlite3 *handle = nullptr;
    int seen = 0;
    int lastCommit = 0; // the number of the last COMMIT seen
    void operator()(const char *statement)
    {
        if (seen == 0 && std::strncmp(statement, "BEGIN", 5) != 0)
            return;
        ++seen;
        if (std::strncmp(statement, "COMMIT", 6) == 0)
            lastCommit = seen;
        if (seen != k)
            return;
        if (!during)
            std::raise(SIGKILL);
        // Should the statement end before, the next one is killed in its turn: still inside the commit.
        sqlite3_progress_handler(
            handle, 4, [](void *) -> int { return std::raise(SIGKILL); }, nullptr);
    }
};

void addGuest(forms::frmpatients &form, const QStringList &procedures, int number)
{
    form.Picbtns1->cmdEdit->click();
    store::Cursor &patients = form.session().cursor(clinic::table::patients);
    patients.append();
    patients.setValue(QStringLiteral("name"), QStringLiteral("Гость %1").arg(number));
    patients.setValue(QStringLiteral("begintime"), QDateTime(Today, QTime(0, 0)));
    patients.setValue(QStringLiteral("endtime"), QDateTime(Today.addDays(20), QTime(23, 59)));
    patients.setValue(QStringLiteral("passtype"), QStringLiteral("коммерческая"));
    const QVariant code = patients.value(QStringLiteral("code"));
    store::Cursor &rx = form.session().cursor(clinic::table::patients_procedures);
    for (const QString &procedure : procedures) {
        rx.append();
        rx.setValue(QStringLiteral("patcode"), code);
        rx.setValue(QStringLiteral("proccode"), procedure.toLongLong());
        rx.setValue(QStringLiteral("proccount"), 1);
        rx.setValue(QStringLiteral("frequency"), QStringLiteral("неважно"));
    }
}

void deleteGuest(forms::frmpatients &form, qint64 code)
{
    store::Cursor &patients = form.session().cursor(clinic::table::patients);
    form.session().select(clinic::table::patients);
    patients.goTop();
    while (!patients.eof() && patients.value(QStringLiteral("code")).toLongLong() != code)
        patients.skip(1);
    form.Picbtns1->cmdDelete->click(); // "Вы хотите удалить эту запись?" is answered Yes
}

// Runs the operation numbered i, with the kill point armed, or (k < 0) one operation after another until the
// test kills the process, saying "saving" before each.
int playOperations(const QString &operation, const QString &killAt, const QStringList &values)
{
    const bool during = killAt.endsWith(QLatin1Char('+'));
    const int k = during ? killAt.chopped(1).toInt() : killAt.toInt();
    const int rounds = k < 0 ? 1000 : 1;
    auto each = [&](const QSqlDatabase &connection, const std::function<void(int)> &run) {
        for (int i = 0; i < rounds; ++i) {
            if (k < 0) {
                support::answer(QStringLiteral("saving"));
                run(i);
                continue;
            }
            KillPoint point {k, during, store::sql::handleOf(connection)};
            {
                support::StatementTrace trace(connection, [&point](const char *s) { point(s); });
                run(i);
            }
            support::answer(QStringLiteral("last %1").arg(point.lastCommit));
        }
    };
    if (operation == QLatin1String("newGuest")) {
        forms::frmpatients form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.load();
        each(support::sessionSqlite(form.session()), [&](int i) {
            addGuest(form, values, i);
            form.Picbtns1->cmdAdd->click(); // the save
        });
    } else if (operation == QLatin1String("deleteGuest")) {
        forms::frmpatients form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.load();
        each(support::sessionSqlite(form.session()),
            [&](int i) { deleteGuest(form, values.value(i % values.size()).toLongLong()); });
    } else if (operation == QLatin1String("copyVersion")) {
        forms::frmexecproc form(nullptr, Today);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.load();
        each(support::sessionSqlite(form.session()), [&](int i) {
            clinic::globals().fromdate = QDate::fromString(values.value(i % values.size()), Qt::ISODate);
            form.cmdCopy->click(); // "Вы уверены?" is answered OK
        });
    } else {
        return 2;
    }
    return 0;
}

// crashingSave <database> <operation> <k> <values...>
const support::RoleRegistration crashingSave("crashingSave", [](const QStringList &arguments) {
    store::DatabaseOptions options;
    options.busyTimeoutMs = 5000;
    store::Database database(arguments.value(0), options);
    clinic::defineTables(database);
    framework::app().database = &database;
    clinic::globals().reset(Today);
    support::ScriptedPrompter prompts;
    prompts.acceptBeyondScript();
    const int code = playOperations(arguments.value(1), arguments.value(2), arguments.mid(3));
    framework::app().database = nullptr;
    return code;
});

// ---- the test: kills, and the file looked at after each ------------------------------------------------

class SaveCrashTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().reset(Today);
    }

    // The number of the operation's last COMMIT among its statements, from a run without a kill.
    int statementsOfCommit(const QString &operation, const QStringList &values)
    {
        support::ChildProgram child(QStringLiteral("crashingSave"), QStringList {path(), operation, "0"} + values);
        const QString line = child.next();
        EXPECT_TRUE(child.finish());
        EXPECT_TRUE(line.startsWith(QLatin1String("last "))) << line.toStdString();
        return line.mid(5).toInt();
    }
    // Every statement of the commit, the COMMIT itself included: just before it, and while it runs.
    static std::vector<QString> killPoints(int last)
    {
        std::vector<QString> out;
        for (int k = 1; k <= last; ++k) {
            out.push_back(QString::number(k));
            out.push_back(QString::number(k) + QLatin1Char('+'));
        }
        return out;
    }
    void killAt(const QString &k, const QString &operation, const QStringList &values)
    {
        support::ChildProgram child(QStringLiteral("crashingSave"), QStringList {path(), operation, k} + values);
        EXPECT_TRUE(child.crashed()) << "no kill at statement " << k.toStdString() << " of the commit";
    }
    // Lets the child begin an operation of its loop, a few of them at chance, and kills it a moment of chance
    // later: inside the commit, before it or after it.
    void killAtChance(std::mt19937 &chance, const QString &operation, const QStringList &values)
    {
        support::ChildProgram child(QStringLiteral("crashingSave"), QStringList {path(), operation, "-1"} + values);
        const int operations = std::uniform_int_distribution<int>(1, 3)(chance);
        for (int i = 0; i < operations; ++i)
            ASSERT_EQ(child.next(), QStringLiteral("saving"));
        QThread::usleep(std::uniform_int_distribution<int>(0, 20000)(chance));
        child.kill();
    }
    void expectFileWhole(const QString &kill)
    {
        EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"))
            << "after the kill " << kill.toStdString();
    }
    QStringList codes(const QString &sql)
    {
        QStringList out;
        support::SqlRows q = run(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

TEST_F(SaveCrashTest, ANewPatientIsStoredWithAllThePrescriptionsOrNotAtAll)
{
    QStringList procedures;
    for (int i = 0; i < Prescriptions; ++i)
        procedures << QString::number(procedure(QStringLiteral("Процедура %1").arg(i, 2, 10, QLatin1Char('0'))));
    patient(QStringLiteral("Иванов Иван"));
    const int last = statementsOfCommit(QStringLiteral("newGuest"), procedures);
    ASSERT_GT(last, 0);
    auto halfStored = [&] {
        return scalar(QStringLiteral("SELECT count(*) FROM patients p WHERE p.name LIKE 'Гость%' AND "
                                     "(SELECT count(*) FROM patients_procedures r WHERE r.patcode = p.code) <> ?"),
                   {Prescriptions})
                   .toInt()
            + scalar("SELECT count(*) FROM patients_procedures r WHERE NOT EXISTS "
                     "(SELECT 1 FROM patients p WHERE p.code = r.patcode)")
                  .toInt();
    };
    for (const QString &k : killPoints(last)) {
        killAt(k, QStringLiteral("newGuest"), procedures);
        expectFileWhole(k);
        ASSERT_EQ(halfStored(), 0) << "a patient stored without all the prescriptions, kill at statement "
                                   << k.toStdString();
    }
    std::mt19937 chance(20120320);
    for (int round = 0; round < 10; ++round) {
        killAtChance(chance, QStringLiteral("newGuest"), procedures);
        expectFileWhole(QStringLiteral("of chance %1").arg(round));
        ASSERT_EQ(halfStored(), 0) << "a patient stored without all the prescriptions, kill of chance " << round;
    }
}

TEST_F(SaveCrashTest, ADeletedPatientGoesWithAllTheLaterBookingsOrStaysWithThem)
{
    const int exec = executor(QStringLiteral("Петрова Анна"));
    const int bath = procedure(QStringLiteral("Ванна"), 100);
    pair(exec, bath);
    // A patient of the working date's week, with bookings before it and after it; the next one is made for each
    // kill, under a code of its own that no patient had before.
    int number = 0;
    auto guest = [&](int number) {
        const int pat = 1000 + number;
        run("INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, ?, ?, ?, 'коммерческая')",
            {pat, QStringLiteral("Уходящий %1").arg(number, 3, 10, QLatin1Char('0')), "2012-03-01 00:00:00",
                "2012-04-30 23:59:00"});
        for (int d = 0; d < EarlierBookings; ++d)
            book(Today.addDays(-d), QStringLiteral("09:00"), bath, exec, pat);
        for (int d = 1; d <= LaterBookings; ++d)
            book(Today.addDays(d), QStringLiteral("09:00"), bath, exec, pat);
        return QString::number(pat);
    };
    const QString later = Today.addDays(1).toString(Qt::ISODate);
    auto halfStored = [&] {
        // A patient gone with later bookings left, or kept without all of them; the earlier ones always stay.
        return scalar("SELECT count(DISTINCT s.patcode) FROM schedule s WHERE s.dt >= ? AND NOT EXISTS "
                      "(SELECT 1 FROM patients p WHERE p.code = s.patcode)",
                   {later})
                   .toInt()
            + scalar("SELECT count(*) FROM patients p WHERE "
                     "(SELECT count(*) FROM schedule s WHERE s.patcode = p.code AND s.dt >= ?) <> ?",
                {later, LaterBookings})
                  .toInt()
            + std::abs(
                scalar("SELECT count(*) FROM schedule WHERE dt < ?", {later}).toInt() - number * EarlierBookings);
    };
    const QString counted = guest(++number);
    const int last = statementsOfCommit(QStringLiteral("deleteGuest"), {counted});
    ASSERT_GT(last, 0);
    ASSERT_EQ(scalar("SELECT count(*) FROM patients WHERE code = ?", {counted}).toInt(), 0);
    for (const QString &k : killPoints(last)) {
        killAt(k, QStringLiteral("deleteGuest"), {guest(++number)});
        expectFileWhole(k);
        ASSERT_EQ(halfStored(), 0) << "a deletion stored in part, kill at statement " << k.toStdString();
    }
    std::mt19937 chance(20120321);
    for (int round = 0; round < 10; ++round) {
        QStringList going;
        for (int i = 0; i < 4; ++i)
            going << guest(++number);
        killAtChance(chance, QStringLiteral("deleteGuest"), going);
        expectFileWhole(QStringLiteral("of chance %1").arg(round));
        ASSERT_EQ(halfStored(), 0) << "a deletion stored in part, kill of chance " << round;
    }
}

TEST_F(SaveCrashTest, ACopiedVersionIsStoredWholeOrNotAtAll)
{
    const int exec = executor(QStringLiteral("Петрова Анна"));
    const int massage = procedure(QStringLiteral("Массаж"));
    pair(exec, massage);
    for (int i = 0; i < VersionRows; ++i)
        slot(exec, massage, QTime(8, 0).addSecs(i * 20 * 60).toString(QStringLiteral("HH:mm")), 20, QDate(2012, 1, 1));
    // Each copy goes to a day of its own.
    QDate to(2012, 4, 1);
    auto next = [&to] {
        to = to.addDays(1);
        return to.toString(Qt::ISODate);
    };
    auto halfStored = [&] {
        return scalar("SELECT count(*) FROM (SELECT fromdate FROM graphics GROUP BY fromdate HAVING count(*) <> ?)",
            {VersionRows})
            .toInt();
    };
    const int last = statementsOfCommit(QStringLiteral("copyVersion"), {next()});
    ASSERT_GT(last, 0);
    ASSERT_EQ(scalar("SELECT count(DISTINCT fromdate) FROM graphics").toInt(), 2) << "the copy of the counting run";
    for (const QString &k : killPoints(last)) {
        killAt(k, QStringLiteral("copyVersion"), {next()});
        expectFileWhole(k);
        ASSERT_EQ(halfStored(), 0) << "a version copied in part, kill at statement " << k.toStdString();
    }
    std::mt19937 chance(20120322);
    for (int round = 0; round < 10; ++round) {
        QStringList days;
        for (int i = 0; i < 4; ++i)
            days << next();
        killAtChance(chance, QStringLiteral("copyVersion"), days);
        expectFileWhole(QStringLiteral("of chance %1").arg(round));
        ASSERT_EQ(halfStored(), 0) << "a version copied in part, kill of chance " << round;
    }
}

} // namespace
} // namespace formstest
