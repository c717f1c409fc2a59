// A file of an older build, without some of today's indexes and change log: brought up to date once, in a
// progress window that says what is being done, and the next start has nothing left to do.
#include "clinic/tables.h"
#include "framework/openingprogress.h"
#include "shellfixture.h"
#include "support/childprogram.h"
#include "support/rawsql.h"

#include <QApplication>
#include <QProgressDialog>

#include <csignal>

namespace shelltest {
namespace {

// Another start of the program on the file, killed as the widening tells its step number k (1 for the first):
// the steps before it are done by then, inside the widening's transaction.
const support::RoleRegistration widenKilled("widenKilled", [](const QStringList &arguments) {
    const int k = arguments.value(1).toInt();
    int told = 0;
    store::DatabaseOptions options;
    options.widening = [k, &told](const QString &) {
        if (++told == k)
            std::raise(SIGKILL);
    };
    store::Database database(arguments.value(0), options);
    clinic::defineTables(database);
    return 0;
});

const QStringList OlderSteps {
    QStringLiteral("Обновление файла базы данных: журнал изменений таблицы executors..."),
    QStringLiteral("Обновление файла базы данных: создание индекса schedule_patient таблицы schedule..."),
    QStringLiteral("Обновление файла базы данных: создание индекса schedule_executor_dt таблицы schedule..."),
};

class WideningShellTest : public ShellTest
{
protected:
    QString databaseFile() const { return app::Startup::databasePath(dir.path()); }

    static QProgressDialog *shownProgress()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d;
        }
        return nullptr;
    }

    // Starts, and gives each step told with what the progress window showed at that moment.
    QStringList startTellingSteps(QStringList *shown)
    {
        QStringList steps;
        store::DatabaseOptions options;
        options.widening = [&steps, shown](const QString &step) {
            steps << step;
            QProgressDialog *window = shownProgress();
            *shown << (window ? window->windowTitle() + QStringLiteral(": ") + window->labelText() : QString());
        };
        startup.setDatabaseOptions(options);
        start();
        return steps;
    }

    // As an older build left the file: two indexes of the bookings and the log of the executors missing.
    void makeOlder()
    {
        start();
        ASSERT_TRUE(startup.isRunning());
        startup.shutdown();
        settle();
        {
            store::Database older(databaseFile());
            ASSERT_TRUE(support::run(older,
                "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES "
                "('2012-02-03 09:00:00', 1, 2, 3, 30, 0), ('2012-02-03 09:30:00', 1, 2, 4, 30, 0)"));
            ASSERT_TRUE(support::run(older, "DROP INDEX schedule_executor_dt"));
            ASSERT_TRUE(support::run(older, "DROP INDEX schedule_patient"));
            ASSERT_TRUE(support::run(older, "DROP TRIGGER store_log_executors_update"));
        }
        prompts.clear();
    }

    // How many of the objects that the widening makes the file has.
    int widenedObjects() const
    {
        store::Database file(databaseFile());
        return support::scalar(file,
            "SELECT count(*) FROM sqlite_schema WHERE name IN ('schedule_executor_dt', 'schedule_patient', "
            "'store_log_executors_update')")
            .toInt();
    }
};

// Killed as it tells its k-th step, after the steps before it were done.
class KilledWideningTest : public WideningShellTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(KilledWideningTest, LeavesTheFileAsItWasAndTheNextStartWidensItWhole)
{
    makeOlder();
    {
        support::ChildProgram child(QStringLiteral("widenKilled"), {databaseFile(), QString::number(GetParam())});
        EXPECT_TRUE(child.crashed()) << "the widening was not killed at its step " << GetParam();
    }
    EXPECT_EQ(widenedObjects(), 0) << "a widening cut half-way is stored whole or not at all";
    {
        store::Database file(databaseFile());
        EXPECT_EQ(support::scalar(file, "PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        EXPECT_EQ(support::scalar(file, "SELECT count(*) FROM schedule").toInt(), 2);
    }

    QStringList shown;
    EXPECT_EQ(startTellingSteps(&shown), OlderSteps) << "the next start does every step again";
    ASSERT_TRUE(startup.isRunning());
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    startup.shutdown();
    settle();
    EXPECT_EQ(widenedObjects(), 3);
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, KilledWideningTest, ::testing::Values(2, 3),
    [](const ::testing::TestParamInfo<int> &info) { return QStringLiteral("AtStep%1").arg(info.param).toStdString(); });

TEST_F(WideningShellTest, AnOlderFileIsBroughtUpToDateOnceInAWindowThatSaysWhatIsDone)
{
    makeOlder();

    QStringList shown;
    const QStringList steps = startTellingSteps(&shown);
    ASSERT_TRUE(startup.isRunning());
    const QStringList &expected = OlderSteps;
    EXPECT_EQ(steps, expected);
    QStringList windows;
    for (const QString &step : expected)
        windows << QStringLiteral("Вирандо: ") + step;
    EXPECT_EQ(shown, windows) << "the window is up and says each step as it is done";
    EXPECT_EQ(shownProgress(), nullptr) << "the window closes once the file is up to date";
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(support::scalar(*startup.database(),
                  "SELECT count(*) FROM sqlite_schema WHERE name IN ('schedule_executor_dt', 'schedule_patient', "
                  "'store_log_executors_update')")
                  .toInt(),
        3);
    startup.shutdown();
    settle();

    shown.clear();
    EXPECT_EQ(startTellingSteps(&shown), QStringList()) << "done once: the next start has nothing to bring up to date";
    EXPECT_TRUE(startup.isRunning());
}

} // namespace
} // namespace shelltest
