// The wait for a spreadsheet application just started: the event loop runs on while its pipe is tried on a
// timer, until it answers, the time is up, the try fails for good or the wait is cancelled; and the view
// the program shows meanwhile.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QEventLoop;

namespace reports {

class StartWait : public QObject
{
    Q_OBJECT
public:
    enum class Try
    {
        Answered,
        NotYet,
        Failed, // not worth waiting on any more (a pipe of another user)
    };
    enum class Outcome
    {
        Answered,
        TimedOut,
        Failed,
        Canceled,
    };

    StartWait(std::function<Try()> attempt, int timeoutMs, int pollMs, QObject *parent = nullptr);
    ~StartWait() override;

    // Tries at once, then every pollMs, with the event loop running in between; the view in place (if any)
    // is shown for the time of the wait.
    Outcome run();

    // A view of the wait: given the wait before it starts; it may call cancel() and is told by finished().
    using View = std::function<void(StartWait &)>;
    static View setView(View view); // returns the view it replaces; an empty one shows nothing

public slots:
    void cancel();

signals:
    void finished();

private:
    void end(Outcome outcome);

    std::function<Try()> m_attempt;
    int m_timeoutMs;
    int m_pollMs;
    QPointer<QEventLoop> m_loop;
    bool m_done = false;
    Outcome m_outcome = Outcome::TimedOut;
};

} // namespace reports
