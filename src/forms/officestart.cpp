// The spreadsheet application's check before a report or an export, and the progress window of its start.
#include "forms/officestart.h"

#include "framework/errlog.h"
#include "framework/prompter.h"
#include "reports/spreadsheet.h"

#include <QApplication>
#include <QProgressDialog>

namespace forms {

QString officeMissingText(const QString &purpose)
{
    // The packages the program's module needs: Calc itself and the automation runtime (UNO) it is driven by.
    return QStringLiteral("%1 нужна программа LibreOffice Calc, но на этом компьютере она не установлена или не "
                          "запускается. Установите пакеты libreoffice-calc и ure (в Debian: sudo apt install "
                          "libreoffice-calc ure) или попросите об этом администратора.")
        .arg(purpose);
}

// Callers go on only when this returns true; by the time it returns false, the user has already
// been told.
bool officeReady(const QString &purpose, const QString &routine)
{
    const std::optional<store::Error> problem = reports::Spreadsheet::unavailable();
    if (!problem)
        return true;
    // The routine recorded in the error itself takes precedence; the caller's name fills in only
    // when it is empty. Logging comes before the question, so the reason is recorded without
    // waiting for the user's answer.
    framework::logError(problem->number(), problem->message(), problem->statement(), problem->line(),
        problem->routine().isEmpty() ? routine : problem->routine());
    framework::prompter().ask(
        officeMissingText(purpose), QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning);
    return false;
}

QString OfficeStartProgress::labelText()
{
    return QStringLiteral("Запуск LibreOffice Calc…");
}

// Installs the view and keeps the one it replaces, so these objects can be nested as long as they
// are destroyed in reverse order. The lambda captures nothing of this object, so a dialog already
// open does not depend on its lifetime.
OfficeStartProgress::OfficeStartProgress()
{
    m_previous = reports::StartWait::setView([](reports::StartWait &wait) {
        // A minimum and maximum of 0 give a busy indicator without a percentage, since the wait
        // reports no progress.
        auto *dialog = new QProgressDialog(labelText(), QStringLiteral("Отмена"), 0, 0, QApplication::activeWindow());
        dialog->setObjectName(QStringLiteral("dlgOfficeStart"));
        dialog->setWindowTitle(QStringLiteral("LibreOffice Calc"));
        dialog->setWindowModality(Qt::ApplicationModal); // nothing else is started meanwhile
        // Without this Qt would hold the dialog back for its default delay.
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        QObject::connect(dialog, &QProgressDialog::canceled, &wait, &reports::StartWait::cancel);
        // The dialog is the connection's context, so the slot is dropped if the dialog's parent
        // destroys it first. Deletion is deferred because `finished` may arrive while the dialog's
        // own `canceled` signal is still being handled.
        QObject::connect(&wait, &reports::StartWait::finished, dialog, [dialog] {
            dialog->hide();
            dialog->deleteLater();
        });
        dialog->show();
    });
}

OfficeStartProgress::~OfficeStartProgress()
{
    reports::StartWait::setView(std::move(m_previous));
}

} // namespace forms
