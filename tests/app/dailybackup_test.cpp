// The day's backup at start-up: made once the window is up, in data/backup/ under the day's name; a copy that
// fails is told in a warning and the work goes on.
#include "app/dailybackup.h"
#include "shellfixture.h"
#include "store/database.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace shelltest {

class DailyBackupTest : public ShellTest
{
protected:
    // The start, with the end of the day's copy counted as the database tells it.
    void startCounted()
    {
        store::DatabaseOptions options;
        options.checked = [this](const QString &) { ++ended; };
        startup.setDatabaseOptions(options);
        start();
    }
    // Runs the event loop until the day's copy has ended.
    bool untilCopied()
    {
        QElapsedTimer clock;
        clock.start();
        while (ended == 0 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
        return ended > 0;
    }
    int ended = 0;
};

TEST_F(DailyBackupTest, TheFirstStartOfADayCopiesTheFileIntoTheBackupFolder)
{
    support::ScriptedPrompter prompts;
    startCounted();
    ASSERT_TRUE(startup.isRunning());
    ASSERT_TRUE(untilCopied());
    const QString copy = dir.filePath(QStringLiteral("data/backup/virando-2012-02-02.db"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(prompts.messages().empty());
    // The copy opens as the program's database.
    store::Database opened(copy);
    EXPECT_FALSE(opened.isReadOnly()) << opened.readOnlyReason().toStdString();
}

TEST_F(DailyBackupTest, ACopyThatFailsIsToldAndTheWorkGoesOn)
{
    // A file where the folder of the copies should be.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    const QString blocked = dir.filePath(QStringLiteral("data/backup"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    support::ScriptedPrompter prompts;
    startCounted();
    ASSERT_TRUE(startup.isRunning());
    ASSERT_TRUE(untilCopied());
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Не удалось сделать резервную копию базы данных: папку %1 нельзя создать. Работа продолжается, "
                       "но сообщите об этом администратору.")
            .arg(QDir::toNativeSeparators(QFileInfo(blocked).absoluteFilePath())));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_EQ(prompts.last().icon, framework::Icon::Warning);
    EXPECT_TRUE(startup.isRunning());
    EXPECT_TRUE(window()->isVisible());
}

} // namespace shelltest
