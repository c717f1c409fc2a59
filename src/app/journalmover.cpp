/*
 * Drives the archiving with one single-shot timer: each step either arms it again or calls stop().
 * A non-null `m_database` means the move is on, so the database must outlive it or stop() must
 * come first.
 */
#include "app/journalmover.h"

#include "store/database.h"
#include "store/journalarchive.h"

#include <QtGlobal>

namespace app {

JournalMover::~JournalMover()
{
    stop();
}

void JournalMover::start(store::Database &database, const QDate &workingDate)
{
    stop();
    m_database = &database;
    m_workingDate = workingDate;
    m_busy = 0;
    m_moved = 0;
    m_timer.setSingleShot(true);
    // Drops the connection of an earlier start(); otherwise one timeout would call step() twice.
    m_timer.disconnect(this);
    connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    m_timer.start(0);
}

void JournalMover::stop()
{
    m_timer.stop();
    m_database = nullptr;
}

bool JournalMover::step()
{
    m_timer.stop();
    if (!m_database)
        return false;
    int moved = 0;
    const store::Result r = store::journalarchive::step(*m_database, m_workingDate, &moved);
    if (r.number == store::RecordInUse) {
        // The fifth busy answer in a row gives up, after four pauses of 2000 ms; a successful step
        // sets the count back to 0.
        if (++m_busy >= BusyTries) {
            stop();
            return false;
        }
        m_timer.start(BusyPauseMs);
        return true;
    }
    if (!r) {
        // Nothing the user could act on: the entries stay in the journal and the next start tries again.
        qWarning("The journal's old entries were not moved: %s (%s)", qPrintable(r.message), qPrintable(r.detail));
        stop();
        return false;
    }
    m_busy = 0;
    m_moved += moved;
    if (moved == 0) {
        stop();
        return false;
    }
    m_timer.start(PauseMs);
    return true;
}

} // namespace app
