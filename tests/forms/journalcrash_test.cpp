// A workstation killed with SIGKILL in the middle of a save, on each engine: a new guest with her prescriptions is
// saved through the patients form in a child process that kills itself just before the k-th statement of its
// transaction (on SQLite also while the engine runs it), for every k in turn. After each kill every stored row of
// the save has its one journal entry and no entry names a row that is not stored.
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "store/postgres/pgconnection.h"
#include "store/postgres/pgengine.h"
#include "store/serverdatabase.h"
#include "store/sqlite/sql.h"
#include "support/childprogram.h"
#include "support/pgserver.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"

#include <QToolButton>

#include <csignal>
#include <cstring>
#include <sqlite3.h>

namespace formstest {
namespace {

const QDate Today(2012, 3, 20);
const int Prescriptions = 5;

// ---- the child: one save of the patients form, killed at a statement of its transaction ----------------------

// Counts the statements from the first BEGIN on; kills the process just before the k-th, or (SQLite) a few steps
// of the engine's program into it.
struct KillPoint
{
    int k = 0; // 0: never
    bool during = false;
    ::sqlite3 *handle = nullptr;
    int seen = 0;
    int lastCommit = 0;
    void operator()(const QByteArray &statement)
    {
        if (seen == 0 && !statement.startsWith("BEGIN"))
            return;
        ++seen;
        // On a server the savepoints' releases go in COMMIT's round trip, before it.
        if (statement.endsWith("COMMIT"))
            lastCommit = seen;
        if (seen != k)
            return;
        if (!during || !handle)
            std::raise(SIGKILL);
        sqlite3_progress_handler(
            handle, 4, [](void *) -> int { return std::raise(SIGKILL); }, nullptr);
    }
};

std::unique_ptr<store::Database> openDatabase(const QString &engine, const QString &where)
{
    std::unique_ptr<store::Database> db;
    if (engine == QLatin1String("postgres")) {
        store::ServerOpening opening;
        opening.conninfo = where;
        opening.makeSchema = true;
        db = store::openServerDatabase(opening);
    } else {
        store::DatabaseOptions options;
        options.busyTimeoutMs = 5000;
        db = std::make_unique<store::Database>(where, options);
    }
    clinic::defineTables(*db);
    return db;
}

// journallingSave <engine> <database> <k>[+] <procedure codes...>: answers "last <statement of COMMIT>".
const support::RoleRegistration journallingSave("journallingSave", [](const QStringList &arguments) {
    std::unique_ptr<store::Database> database = openDatabase(arguments.value(0), arguments.value(1));
    framework::app().database = database.get();
    clinic::globals().reset(Today);
    support::ScriptedPrompter prompts;
    prompts.acceptBeyondScript();
    framework::DialogRunner::setHandler([](QDialog &d) {
        auto *options = qobject_cast<framework::addoptionform *>(&d);
        if (!options)
            return int(QDialog::Rejected);
        options->opt1->click();
        options->cmdAdd->click();
        return d.result();
    });
    const QString killAt = arguments.value(2);
    const bool during = killAt.endsWith(QLatin1Char('+'));
    int code = 0;
    {
        forms::frmpatients form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.load();
        KillPoint point {during ? killAt.chopped(1).toInt() : killAt.toInt(), during};
        std::unique_ptr<support::StatementTrace> trace;
        if (auto *pg = dynamic_cast<store::pg::PgEngine *>(&form.session().engine())) {
            pg->connection().setWatch([&point](const QString &sql, bool) { point(sql.toUtf8()); });
        } else {
            const QSqlDatabase connection = support::sessionSqlite(form.session());
            point.handle = store::sql::handleOf(connection);
            trace = std::make_unique<support::StatementTrace>(
                connection, [&point](const char *s) { point(QByteArray(s)); });
        }
        form.Picbtns1->cmdAdd->click(); // "Добавить запись": a new record
        store::Cursor &patients = form.session().cursor(clinic::table::patients);
        patients.setValue(QStringLiteral("name"), QStringLiteral("Гость"));
        patients.setValue(QStringLiteral("begintime"), QDateTime(Today, QTime(0, 0)));
        patients.setValue(QStringLiteral("endtime"), QDateTime(Today.addDays(20), QTime(23, 59)));
        patients.setValue(QStringLiteral("passtype"), QStringLiteral("коммерческая"));
        const QVariant patcode = patients.value(QStringLiteral("code"));
        store::Cursor &rx = form.session().cursor(clinic::table::patients_procedures);
        for (const QString &procedure : arguments.mid(3)) {
            rx.append();
            rx.setValue(QStringLiteral("patcode"), patcode);
            rx.setValue(QStringLiteral("proccode"), procedure.toLongLong());
            rx.setValue(QStringLiteral("proccount"), 1);
            rx.setValue(QStringLiteral("frequency"), QStringLiteral("неважно"));
        }
        form.Picbtns1->cmdAdd->click(); // the save
        trace.reset();
        if (form.Picbtns1->EditMode)
            code = 1;
        support::answer(QStringLiteral("last %1").arg(point.lastCommit));
    }
    framework::DialogRunner::setHandler({});
    framework::app().database = nullptr;
    return code;
});

// ---- the test: kills, and the rows and their entries looked at after each ------------------------------------

class JournalCrash : public FormsTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    JournalCrash() : FormsTest(GetParam()) { }

    QStringList arguments(const QString &k, const QStringList &procedures) const
    {
        const bool server = GetParam().kind == support::Engine::Kind::Postgres;
        return QStringList {server ? "postgres" : "sqlite", server ? db.conninfo() : path(), k} + procedures;
    }
    // Stored rows of the save without their entry, and entries of the save without their row.
    int unmatched()
    {
        int count = 0;
        for (const QString &table : {QStringLiteral("patients"), QStringLiteral("patients_procedures")}) {
            count += scalar(QStringLiteral("SELECT count(*) FROM %1 t WHERE NOT EXISTS (SELECT 1 FROM store_journal j "
                                           "WHERE j.tablename = ? AND j.record = t.rowid AND j.action = 'insert')")
                                .arg(table),
                {table})
                         .toInt();
            count += scalar(QStringLiteral("SELECT count(*) FROM store_journal j WHERE j.tablename = ? AND NOT "
                                           "EXISTS (SELECT 1 FROM %1 t WHERE t.rowid = j.record)")
                                .arg(table),
                {table})
                         .toInt();
        }
        return count
            + scalar("SELECT count(*) FROM (SELECT tablename, record FROM store_journal "
                     "GROUP BY tablename, record HAVING count(*) > 1) d")
                  .toInt();
    }
};

TEST_P(JournalCrash, AKilledSaveLeavesNoRowWithoutItsEntryAndNoEntryWithoutItsRow)
{
    QStringList procedures;
    for (int i = 0; i < Prescriptions; ++i)
        procedures << QString::number(procedure(QStringLiteral("Процедура %1").arg(i)));
    run("DELETE FROM store_journal");
    int last = 0;
    {
        support::ChildProgram child("journallingSave", arguments("0", procedures));
        const QString line = child.next();
        EXPECT_TRUE(child.finish()) << line.toStdString();
        ASSERT_TRUE(line.startsWith("last ")) << line.toStdString();
        last = line.mid(5).toInt();
    }
    ASSERT_GT(last, Prescriptions) << "a statement for each row and each entry";
    ASSERT_EQ(scalar("SELECT count(*) FROM store_journal").toInt(), 1 + Prescriptions);
    ASSERT_EQ(unmatched(), 0);

    const bool sqlite = GetParam().kind == support::Engine::Kind::Sqlite;
    int stored = 1;
    for (int k = 1; k <= last; ++k) {
        QStringList kills {QString::number(k)};
        if (sqlite)
            kills << QString::number(k) + QLatin1Char('+');
        for (const QString &kill : kills) {
            {
                support::ChildProgram child("journallingSave", arguments(kill, procedures));
                EXPECT_TRUE(child.crashed()) << "no kill at statement " << kill.toStdString();
            }
            if (sqlite) {
                EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), "ok") << "after the kill " << kill.toStdString();
            }
            ASSERT_EQ(unmatched(), 0) << "a change without its entry or an entry without its change, kill at "
                                      << kill.toStdString();
            const int now = scalar("SELECT count(*) FROM patients").toInt();
            EXPECT_EQ(scalar("SELECT count(*) FROM patients_procedures").toInt(), now * Prescriptions);
            EXPECT_EQ(scalar("SELECT count(*) FROM store_journal").toInt(), now * (1 + Prescriptions));
            stored = now;
        }
    }
    EXPECT_GE(stored, 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, JournalCrash, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
} // namespace formstest
