// The integrity check after the opening: table by table on a read-only connection of its own, letting go of
// the file whenever this program writes, and the commit hook that keeps a damaged file from being written.
#include "store/sqlite/latecheck.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace store::sqlite {

namespace {

// How long the check waits before it tries again a file that another program holds.
constexpr auto HeldRetry = std::chrono::milliseconds(200);

} // namespace

LateCheck::LateCheck(QString path) : m_path(std::move(path))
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

void LateCheck::start(std::function<void(const QString &problem)> ended)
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

int LateCheck::onProgress(void *self)
{
    auto *check = static_cast<LateCheck *>(self);
    return check->m_stop.load() || check->m_writes.load() > 0 ? 1 : 0;
}

QString LateCheck::findings(const QString &first, bool firstOnly)
{
    QStringList lines = first.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("*** in database")); });
    if (lines.isEmpty())
        return first;
    return firstOnly ? lines.first() : lines.join(QLatin1Char(' '));
}

void LateCheck::run()
{
    ::sqlite3 *db = nullptr;
    QString problem;
    bool whole = true;
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return; // the file opened a moment ago: what keeps it from opening now is no damage to report
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_progress_handler(db, 1000, &LateCheck::onProgress, this);

    // The tables in the order of their pages; the schema's own pages were checked at the opening.
    std::vector<QByteArray> tables;
    for (;;) {
        tables.clear();
        sqlite3_stmt *list = nullptr;
        int rc = sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rootpage", -1, &list, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(list)) == SQLITE_ROW)
                tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
        }
        sqlite3_finalize(list);
        if (rc == SQLITE_DONE)
            break;
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
            problem = QString::fromUtf8(sqlite3_errmsg(db));
            whole = false;
            break;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, HeldRetry, [this] { return m_stop.load(); });
        if (m_stop) {
            sqlite3_close(db);
            return;
        }
    }
    for (const QByteArray &table : tables) {
        if (!whole)
            break;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop.load() || m_writes.load() == 0; });
            }
            if (m_stop) {
                sqlite3_close(db);
                return;
            }
            if (checkTable(db, table, problem))
                break;
            if (m_writes.load() == 0) {
                // Another program holds the file: tried again after a while.
                std::unique_lock lock(m_mutex);
                m_changed.wait_for(lock, HeldRetry, [this] { return m_stop.load(); });
            }
        }
        whole = problem.isEmpty();
    }
    sqlite3_close(db);
    if (!whole)
        m_damaged = true;
    if (m_ended)
        m_ended(problem);
}

bool LateCheck::checkTable(::sqlite3 *db, const QByteArray &table, QString &problem)
{
    QByteArray name = table;
    name.replace('"', "\"\"");
    const QByteArray statement = "PRAGMA quick_check(\"" + name + "\")";
    sqlite3_stmt *check = nullptr;
    int rc = sqlite3_prepare_v2(db, statement.constData(), -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const QString first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
            // A table's check gives up to a hundred findings: the first is told, as the opening's check tells it.
            if (first != QLatin1String("ok"))
                problem = findings(first, true);
            rc = SQLITE_OK;
        }
    }
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        problem = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(check);
    if (rc == SQLITE_OK || rc == SQLITE_DONE || !problem.isEmpty())
        return true;
    // Interrupted for a write, or the file held by another program.
    return primary != SQLITE_INTERRUPT && primary != SQLITE_BUSY && primary != SQLITE_LOCKED;
}

} // namespace store::sqlite
