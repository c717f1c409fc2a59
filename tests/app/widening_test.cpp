// A file of an older build, without some of today's indexes and change log: brought up to date once, in a
// progress window that says what is being done, and the next start has nothing left to do.
#include "framework/openingprogress.h"
#include "shellfixture.h"
#include "support/rawsql.h"

#include <QApplication>
#include <QProgressDialog>

namespace shelltest {
namespace {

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
};

TEST_F(WideningShellTest, AnOlderFileIsBroughtUpToDateOnceInAWindowThatSaysWhatIsDone)
{
    start();
    ASSERT_TRUE(startup.isRunning());
    startup.shutdown();
    settle();
    {
        // As an older build left it: two indexes of the bookings and the log of the executors missing.
        store::Database older(databaseFile());
        ASSERT_TRUE(support::run(older, "DROP INDEX schedule_executor_dt"));
        ASSERT_TRUE(support::run(older, "DROP INDEX schedule_patient"));
        ASSERT_TRUE(support::run(older, "DROP TRIGGER store_log_executors_update"));
    }
    prompts.clear();

    QStringList shown;
    const QStringList steps = startTellingSteps(&shown);
    ASSERT_TRUE(startup.isRunning());
    const QStringList expected {
        QStringLiteral("Обновление файла базы данных: журнал изменений таблицы executors..."),
        QStringLiteral("Обновление файла базы данных: создание индекса schedule_patient таблицы schedule..."),
        QStringLiteral("Обновление файла базы данных: создание индекса schedule_executor_dt таблицы schedule..."),
    };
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
