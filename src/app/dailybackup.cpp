#include "app/dailybackup.h"

#include "framework/prompter.h"
#include "store/backup.h"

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

DailyBackup::~DailyBackup()
{
    wait();
}

void DailyBackup::start(const QString &databasePath, const QDate &today)
{
    wait();
    m_teller = std::make_unique<QObject>();
    QObject *teller = m_teller.get();
    m_thread = std::thread([teller, databasePath, today] {
        const store::Result r = store::backup::daily(databasePath, folderOf(databasePath), today, Kept);
        if (r)
            return;
        // Told in the window's thread; dropped with the teller when the run ends first.
        QMetaObject::invokeMethod(
            teller,
            [r] {
                framework::prompter().ask(failureText(r.message), QStringLiteral("Внимание!"), framework::Buttons::Ok,
                    framework::Icon::Warning);
            },
            Qt::QueuedConnection);
    });
}

void DailyBackup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace app
