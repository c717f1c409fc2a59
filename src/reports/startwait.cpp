// The wait for a freshly started spreadsheet application, on the event loop instead of asleep.
#include "reports/startwait.h"

#include <QEventLoop>
#include <QTimer>

namespace reports {

namespace {

StartWait::View &currentView()
{
    static StartWait::View view;
    return view;
}

} // namespace

StartWait::StartWait(std::function<Try()> attempt, int timeoutMs, int pollMs, QObject *parent)
    : QObject(parent), m_attempt(std::move(attempt)), m_timeoutMs(timeoutMs), m_pollMs(qMax(0, pollMs))
{
}

StartWait::~StartWait() = default;

StartWait::View StartWait::setView(View view)
{
    View previous = std::move(currentView());
    currentView() = std::move(view);
    return previous;
}

void StartWait::cancel()
{
    end(Outcome::Canceled);
}

void StartWait::end(Outcome outcome)
{
    if (m_done)
        return;
    m_done = true;
    m_outcome = outcome;
    if (m_loop)
        m_loop->quit();
}

StartWait::Outcome StartWait::run()
{
    m_done = false;
    QEventLoop loop;
    m_loop = &loop;
    // One try at a time, however long it takes; the next one pollMs after it.
    QTimer poll;
    poll.setSingleShot(true);
    poll.setInterval(m_pollMs);
    QTimer first;
    first.setSingleShot(true);
    const auto once = [this, &poll] {
        if (m_done)
            return;
        switch (m_attempt()) {
        case Try::Answered:
            end(Outcome::Answered);
            return;
        case Try::Failed:
            end(Outcome::Failed);
            return;
        case Try::NotYet:
            break;
        }
        if (!m_done)
            poll.start();
    };
    connect(&poll, &QTimer::timeout, this, once);
    connect(&first, &QTimer::timeout, this, once);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { end(Outcome::TimedOut); });

    if (const View &view = currentView())
        view(*this);
    if (!m_done) {
        deadline.start(m_timeoutMs);
        first.start(0); // the first try at once, from the loop
        loop.exec();
    }
    m_loop = nullptr;
    emit finished();
    return m_outcome;
}

} // namespace reports
