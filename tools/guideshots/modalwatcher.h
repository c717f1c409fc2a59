// Answers the modal windows that the program opens while the guide's pictures are taken. A modal window
// holds its caller in a loop of its own, so the watcher looks for one from a timer; each window it finds is
// handed to the next handler waiting for it (which may picture it, and closes it), or else to the standing
// handler, or else closed and counted as unexpected.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace guide {

class ModalWatcher : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(QWidget &modal)>;

    explicit ModalWatcher(QObject *parent = nullptr);

    // The next modal window goes to this handler (handlers wait in the order they were given).
    void expect(Handler once);
    // Modal windows that no handler waits for go to this one; an empty one closes them as unexpected.
    void setStanding(Handler standing) { m_standing = std::move(standing); }
    bool waiting() const { return !m_queue.empty(); }
    void clearWaiting() { m_queue.clear(); }
    const QStringList &unexpected() const { return m_unexpected; }

    // Lets queued work, layouts and deferred deletions run, as between two actions of a person.
    static void settle();
    // What a window says: a message box's text, otherwise its caption.
    static QString text(const QWidget &modal);
    // Closes a window as a person would: a message box by the button given when it has one, else by its
    // escape button or OK; any other dialog by rejecting it.
    static void close(QWidget &modal, QMessageBox::StandardButton button = QMessageBox::Cancel);

private:
    void poll();

    QTimer m_timer;
    QPointer<QWidget> m_busy; // the window being handled, while its handler runs
    std::deque<Handler> m_queue;
    Handler m_standing;
    QStringList m_unexpected;
};

} // namespace guide
