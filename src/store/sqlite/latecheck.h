// The integrity check of the whole file after the opening, in a thread of its own, so that the start reads only
// what it needs: the file is copied through the engine's online copy in short steps, the file's lock let go
// between them (nobody's commit waits long for the check), and the copy is checked. The online copy takes the
// pages as they are, so the copy's damage is the file's. The copy is the day's backup when the options name one
// (a day's copy made earlier stands for the day's check); otherwise a scratch file, removed once checked. It
// gives way to this program's writes; once it has found damage, no connection it guards commits anything more.
#pragma once

#include "store/database.h"
#include "store/error.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

namespace store::sqlite {

class LateCheck
{
public:
    LateCheck(QString path, std::optional<DailyCopy> daily);
    // Stops a check still running and waits for its thread.
    ~LateCheck();
    LateCheck(const LateCheck &) = delete;
    LateCheck &operator=(const LateCheck &) = delete;

    // Starts the check; `ended` is called in the check's thread with how the copy went: success when the file is
    // whole (or the day's copy was there already), FileDamaged with the first finding in the detail after
    // damaged() has turned true, another failure when the copy could not be made. Not called when stopped.
    void start(std::function<void(const Result &copied)> ended);
    bool damaged() const { return m_damaged.load(); }

    // A write transaction of this program begins or ends: the check takes no step while one is open, so that the
    // write's commit is not kept waiting for the check's read.
    void writeBegins();
    void writeEnds();
    // A write outside any write transaction (a statement that commits by itself) held as one.
    class Writing
    {
    public:
        explicit Writing(LateCheck *check) : m_check(check)
        {
            if (m_check)
                m_check->writeBegins();
        }
        ~Writing()
        {
            if (m_check)
                m_check->writeEnds();
        }
        Writing(const Writing &) = delete;
        Writing &operator=(const Writing &) = delete;

    private:
        LateCheck *m_check;
    };

    // Makes every commit on the connection fail once damage is found: nothing more is written, whichever way
    // the write came.
    void guard(::sqlite3 *connection);

    // A quick check's findings as the user is told them, the line that names the schema left out; with
    // `firstOnly` only the first of them.
    static QString findings(const QString &first, bool firstOnly = false);

private:
    void run();
    // Between two steps of the copy: waits while this program writes; false once the check is stopped.
    bool goOn();
    static int onCommit(void *self);

    QString m_path;
    std::optional<DailyCopy> m_daily;
    std::function<void(const Result &)> m_ended;
    std::atomic<bool> m_damaged {false};
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_writes {0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

} // namespace store::sqlite
