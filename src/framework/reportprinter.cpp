// Printing a table's report: report files, the pick dialog, the designer and the preview.
#include "framework/reportprinter.h"

#include "framework/dialogrunner.h"
#include "framework/prompter.h"
#include "framework/reportdefinition.h"
#include "framework/reportdesigner.h"
#include "framework/reportpreview.h"
#include "store/datasession.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

namespace framework {

// Finds the report file for a table and previews it over the table's stored rows.
// previewTableReport looks only for the file named after the table and returns false when there is
// none. pickAndPreview tries a file named after the alias, then lets the user choose, and opens
// the designer when the chosen file does not exist. Both hand the path to preview, which opens the
// table in a separate session.
ReportPrinter::ReportPrinter(store::DataSession &session, QWidget *dialogParent)
    : m_session(session), m_dialogParent(dialogParent)
{
}

QString ReportPrinter::reportPath(const store::Database &database, const QString &name)
{
    // Report files are looked for in the folder of the database file.
    const QDir dir = QFileInfo(database.path()).dir();
    return dir.filePath(name + QStringLiteral(".rpt"));
}

void ReportPrinter::preview(const QString &path, const QString &alias, const QString &table)
{
    ReportDefinition definition;
    QString error;
    // The report reads what is stored, in a set of open tables of its own; the form's stays as it is.
    std::unique_ptr<store::DataSession> shared;
    // The session and the cursor are declared outside the try block because the report is built
    // from them after it.
    store::Cursor *cursor = nullptr;
    try {
        shared = std::make_unique<store::DataSession>(m_session.database(), QStringLiteral("report"));
        cursor = &shared->open(table, alias);
    } catch (const store::Error &) {
        prompter().ask(QStringLiteral("Error opening table. Unable to print report."));
        return;
    }
    if (!definition.load(path, &error)) {
        prompter().ask(QStringLiteral("Не удалось прочитать отчет %1: %2").arg(QFileInfo(path).fileName(), error),
            QStringLiteral("Внимание!"));
        return;
    }
    // The temporary report lives until the end of this statement, and so for as long as the modal
    // preview is shown.
    ReportPreview(definition, *cursor).exec(m_dialogParent);
}

bool ReportPrinter::previewTableReport(const store::Cursor &c)
{
    const QString name = reportPath(m_session.database(), c.tableName());
    if (!QFileInfo::exists(name))
        return false;
    preview(name, c.alias(), c.tableName());
    return true;
}

void ReportPrinter::pickAndPreview(store::Cursor &c)
{
    const QString alias = c.alias();
    // The first eight characters of the alias make the file name: "customers" looks for
    // "customer.rpt". When that file is missing, its folder is still where the pick dialog starts.
    const QString own = reportPath(m_session.database(), alias.left(8));
    if (QFileInfo::exists(own)) {
        preview(own, alias, c.tableName());
        return;
    }
    QFileDialog dialog(m_dialogParent, QStringLiteral("Pick report:"), QFileInfo(own).absolutePath(),
        QStringLiteral("Отчеты (*.rpt)"));
    dialog.setObjectName(QStringLiteral("pickreport"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Lets the user type the name of a file that does not exist yet, which is how a new report is
    // begun.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    if (DialogRunner::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return;
    // The extension is added before the existence check, so the name checked is the one the
    // designer would write: "sales" becomes "sales.rpt".
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".rpt");
    if (QFileInfo::exists(chosen)) {
        preview(chosen, alias, c.tableName());
        return;
    }
    ReportDesigner designer(c, chosen, m_dialogParent);
    DialogRunner::run(designer);
    // The table is made current again whether the designer saved or was cancelled. A report just
    // designed is not previewed here; the next call finds its file.
    m_session.select(alias);
}

} // namespace framework
