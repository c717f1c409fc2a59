// The day's backup of the database file: taken at the first start of a day in a thread of its own, once the main
// window is up, so that a start on a large file does not wait for the copy; a copy that fails is told in a
// warning box and the work goes on.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>

namespace app {

class DailyBackup
{
public:
    // The copies are kept in data/backup/ beside the file, the last 14 of them.
    static constexpr int Kept = 14;
    static QString folderOf(const QString &databasePath);
    // The warning for a copy that failed for `reason`.
    static QString failureText(const QString &reason);

    DailyBackup() = default;
    ~DailyBackup(); // waits for a copy still running
    DailyBackup(const DailyBackup &) = delete;
    DailyBackup &operator=(const DailyBackup &) = delete;

    // Starts the day's copy of the file; its failure is told from the event loop of the calling thread.
    void start(const QString &databasePath, const QDate &today);
    // Waits for the copy to end; what it has to tell arrives at the next turn of the event loop.
    void wait();

private:
    std::unique_ptr<QObject> m_teller; // in the starting thread: the end of the copy is told there
    std::thread m_thread;
};

} // namespace app
