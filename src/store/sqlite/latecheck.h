// The integrity check of a large file, run after the opening on a connection of its own in a thread, so that
// the start reads only what it needs. It checks table by table and gives way to this program's writes; once
// it has found damage, no connection it guards commits anything more.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace store::sqlite {

class LateCheck
{
public:
    explicit LateCheck(QString path);
    // Stops a check still running and waits for its thread.
    ~LateCheck();
    LateCheck(const LateCheck &) = delete;
    LateCheck &operator=(const LateCheck &) = delete;

    // Starts the check; `ended` is called in the check's thread with the first problem found (empty when the
    // file is whole), after damaged() has turned true for a problem. Not called when the check is stopped.
    void start(std::function<void(const QString &problem)> ended);
    bool damaged() const { return m_damaged.load(); }

    // A write transaction of this program begins or ends: the check lets go of the file while one is open, so
    // that the write's commit is not kept waiting for the check's read.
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
    // The first problem the check finds in one table; empty when it is whole. False when the check has to try
    // the table again (a write of this program came, or another program holds the file).
    bool checkTable(::sqlite3 *db, const QByteArray &table, QString &problem);
    static int onProgress(void *self);
    static int onCommit(void *self);

    QString m_path;
    std::function<void(const QString &)> m_ended;
    std::atomic<bool> m_damaged {false};
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_writes {0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
};

} // namespace store::sqlite
