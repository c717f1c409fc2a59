// The integrity check after the opening: the file's copy in steps, checked, on connections of its own, giving
// way whenever this program writes, and the commit hook that keeps a damaged file from being written.
#include "store/sqlite/latecheck.h"

#include "store/backup.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace store::sqlite {

LateCheck::LateCheck(QString path, std::optional<DailyCopy> daily) : m_path(std::move(path)), m_daily(std::move(daily))
{
}

LateCheck::~LateCheck()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LateCheck::start(std::function<void(const Result &copied)> ended)
{
    m_ended = std::move(ended);
    m_thread = std::thread([this] { run(); });
}

void LateCheck::writeBegins()
{
    ++m_writes;
}

void LateCheck::writeEnds()
{
    {
        std::lock_guard lock(m_mutex);
        --m_writes;
    }
    m_changed.notify_all();
}

void LateCheck::guard(::sqlite3 *connection)
{
    if (connection)
        sqlite3_commit_hook(connection, &LateCheck::onCommit, this);
}

int LateCheck::onCommit(void *self)
{
    // Non-zero turns the commit into a rollback.
    return static_cast<LateCheck *>(self)->m_damaged.load() ? 1 : 0;
}

QString LateCheck::findings(const QString &first, bool firstOnly)
{
    QStringList lines = first.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("*** in database")); });
    if (lines.isEmpty())
        return first;
    return firstOnly ? lines.first() : lines.join(QLatin1Char(' '));
}

bool LateCheck::goOn()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop.load() || m_writes.load() == 0; });
    return !m_stop.load();
}

void LateCheck::run()
{
    backup::Pace pace;
    pace.goOn = [this] { return goOn(); };
    Result copied;
    if (m_daily) {
        copied = backup::daily(m_path, m_daily->folder, m_daily->today, m_daily->kept, nullptr, pace);
    } else {
        static QAtomicInt scratchCounter;
        const QString scratch = QDir(QDir::tempPath())
                                    .filePath(QStringLiteral("virando-check-%1-%2.db")
                                                  .arg(QCoreApplication::applicationPid())
                                                  .arg(scratchCounter.fetchAndAddRelaxed(1)));
        copied = backup::copyFile(m_path, scratch, pace);
        QFile::remove(scratch);
    }
#ifdef __GLIBC__
    // What the copy's connections held goes back to the system: the thread's own heap would keep it otherwise,
    // out of reach of the rest of the program.
    malloc_trim(0);
#endif
    if (copied.number == backup::CopyGivenUp)
        return;
    if (copied.number == FileDamaged)
        m_damaged = true;
    if (m_ended)
        m_ended(copied);
}

} // namespace store::sqlite
