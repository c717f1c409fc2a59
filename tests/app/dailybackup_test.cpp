// The day's backup at start-up: made once the window is up, in data/backup/ under the day's name; a copy that
// fails is told in a warning and the work goes on.
#include "app/dailybackup.h"
#include "shellfixture.h"
#include "store/database.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shelltest {

TEST_F(ShellTest, TheFirstStartOfADayCopiesTheFileIntoTheBackupFolder)
{
    support::ScriptedPrompter prompts;
    start();
    ASSERT_TRUE(startup.isRunning());
    startup.backup().wait();
    settle();
    const QString copy = dir.filePath(QStringLiteral("data/backup/virando-2012-02-02.db"));
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(prompts.messages().empty());
    // The copy opens as the program's database.
    store::Database opened(copy);
    EXPECT_FALSE(opened.isReadOnly()) << opened.readOnlyReason().toStdString();
}

TEST_F(ShellTest, ACopyThatFailsIsToldAndTheWorkGoesOn)
{
    // A file where the folder of the copies should be.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    const QString blocked = dir.filePath(QStringLiteral("data/backup"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    support::ScriptedPrompter prompts;
    start();
    ASSERT_TRUE(startup.isRunning());
    startup.backup().wait();
    settle();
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
