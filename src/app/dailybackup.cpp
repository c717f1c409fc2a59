/*
 * Adds the day's copy to a database's opening options, with a `backup` folder beside the file as
 * its target, and puts a warning box in front of any failure handler already set there.
 */
#include "app/dailybackup.h"

#include "framework/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace app {

QString DailyBackup::folderOf(const QString &databasePath)
{
    return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("backup"));
}

QString DailyBackup::failureText(const QString &reason)
{
    return QStringLiteral("Не удалось сделать резервную копию базы данных: %1 Работа продолжается, но сообщите об "
                          "этом администратору.")
        .arg(reason);
}

void DailyBackup::into(store::DatabaseOptions &options, const QString &databasePath, const QDate &today)
{
    options.dailyCopy = store::DailyCopy {folderOf(databasePath), today, Kept};
    // The earlier handler is moved into the new one before being replaced, so both run: the box
    // first, then the earlier handler.
    options.copyFailed = [chained = std::move(options.copyFailed)](const store::Result &failed) {
        framework::prompter().ask(
            failureText(failed.message), QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning);
        if (chained)
            chained(failed);
    };
}

} // namespace app
