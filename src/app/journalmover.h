// The journal's old entries moved out of it (store/journalarchive.h) a step at a time once the window is up, from
// the event loop between the user's events: each step is one short transaction, and a pause lets other
// workstations' commits and the user's clicks go first, so that the board never waits for the move.
#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

namespace store {
class Database;
}

namespace app {

class JournalMover : public QObject
{
public:
    static constexpr int PauseMs = 50; // between two steps
    static constexpr int BusyPauseMs = 2000; // after a step that found the database busy
    static constexpr int BusyTries = 5; // busy this many times in a row: the rest waits for another start

    JournalMover() = default;
    ~JournalMover() override;
    JournalMover(const JournalMover &) = delete;
    JournalMover &operator=(const JournalMover &) = delete;

    // Starts the steps against the run's working date; the first comes at the next turn of the event loop.
    void start(store::Database &database, const QDate &workingDate);
    // Ends the steps; the database may go after it.
    void stop();
    bool running() const { return m_database != nullptr; }

    // One step now, the next one scheduled; false when the move is over (nothing left, or a failure that the
    // error journal is told of).
    bool step();
    // How many entries this run has moved.
    int moved() const { return m_moved; }

private:
    QTimer m_timer;
    store::Database *m_database = nullptr;
    QDate m_workingDate;
    int m_busy = 0;
    int m_moved = 0;
};

} // namespace app
