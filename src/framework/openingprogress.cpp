// Qt's progress dialog over a long opening, hidden while the opening is quick.
#include "framework/openingprogress.h"

#include <QApplication>
#include <QProgressDialog>

namespace framework {

namespace {
int g_delayMs = 500;
}

OpeningProgress::OpeningProgress(const QString &label, int steps, int showAfterMs)
    : m_dialog(std::make_unique<QProgressDialog>(label, QString(), 0, std::max(steps, 1), QApplication::activeWindow()))
{
    m_dialog->setObjectName(QStringLiteral("openingProgress"));
    m_dialog->setWindowTitle(QStringLiteral("Вирандо"));
    m_dialog->setCancelButton(nullptr);
    m_dialog->setMinimumWidth(380);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(showAfterMs < 0 ? g_delayMs : showAfterMs);
    // With these on, Qt would reset and hide the dialog at the maximum, though setSteps may still
    // raise it.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
}

OpeningProgress::~OpeningProgress()
{
    m_dialog->close();
}

void OpeningProgress::setSteps(int steps)
{
    // The maximum stays above what is done: after 7 steps, setSteps(5) gives 8.
    m_dialog->setMaximum(std::max(steps, m_done + 1));
}

void OpeningProgress::advance(int by)
{
    m_done = std::min(m_done + by, m_dialog->maximum());
    // A modal dialog lets the event loop run here, so that it paints once it is up.
    m_dialog->setValue(m_done);
}

void OpeningProgress::setLabel(const QString &label)
{
    m_dialog->setLabelText(label);
}

void OpeningProgress::allowCancel(const QString &text)
{
    m_dialog->setCancelButtonText(text);
    // Esc rejects the dialog, which would only hide it while the work went on.
    QObject::connect(m_dialog.get(), &QDialog::rejected, m_dialog.get(), &QProgressDialog::cancel);
}

bool OpeningProgress::cancelled() const
{
    return m_dialog->wasCanceled();
}

void OpeningProgress::setDelayMs(int ms)
{
    g_delayMs = ms;
}

int OpeningProgress::delayMs()
{
    return g_delayMs;
}

} // namespace framework
