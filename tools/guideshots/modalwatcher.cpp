// The watcher of modal windows: a timer that hands every modal window, once shown, to its handler.
#include "modalwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QProgressDialog>

namespace guide {

// Polls every 20 ms for the active modal widget and hands it to one handler: the oldest queued by
// expect(), else the standing one, else the window is noted as unexpected and closed. The timer
// also fires inside a modal window's own event loop, while the code that opened it is blocked, so
// handlers must be queued before the click that opens the window.
ModalWatcher::ModalWatcher(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start();
}

void ModalWatcher::expect(Handler once)
{
    m_queue.push_back(std::move(once));
}

void ModalWatcher::settle()
{
    for (int i = 0; i < 3; ++i) {
        // processEvents() alone can leave deferred deletions pending, so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QString ModalWatcher::text(const QWidget &modal)
{
    if (const auto *box = qobject_cast<const QMessageBox *>(&modal))
        return box->text();
    return modal.windowTitle();
}

void ModalWatcher::close(QWidget &modal, QMessageBox::StandardButton button)
{
    if (auto *box = qobject_cast<QMessageBox *>(&modal)) {
        QAbstractButton *chosen = box->button(button);
        // A box with only Ok, asked for Cancel, has no such button and ends up answered by Ok.
        if (!chosen)
            chosen = box->escapeButton();
        if (!chosen)
            chosen = box->button(QMessageBox::Ok);
        if (chosen) {
            chosen->click();
            return;
        }
    }
    if (auto *dialog = qobject_cast<QDialog *>(&modal))
        dialog->reject();
    else
        modal.close();
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A progress dialog goes away by itself when the work it follows is done.
    if (!modal || m_busy || !modal->isVisible() || qobject_cast<QProgressDialog *>(modal))
        return;
    // Set before settle(), whose event processing can fire the timer again: the nested poll() then
    // returns without using up a second handler.
    m_busy = modal;
    settle();
    if (m_busy) {
        Handler handler;
        if (!m_queue.empty()) {
            handler = std::move(m_queue.front());
            m_queue.pop_front();
        } else {
            handler = m_standing;
        }
        if (handler) {
            handler(*modal);
        } else {
            m_unexpected << modal->windowTitle() + QStringLiteral(": ") + text(*modal);
            close(*modal);
        }
    }
    m_busy = nullptr;
}

} // namespace guide
