// Rendering a report into a text document and previewing it.
#include "framework/reportpreview.h"

#include "framework/cursortablemodel.h"
#include "framework/dialogrunner.h"
#include "store/cursor.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace framework {

// Copies a cursor's visible rows as text and turns them into an HTML page for preview and print.
// The constructor does all the reading from the cursor; after it, exec, paint and html work on the
// stored strings alone. exec shows the dialog, which calls paint through its signal, and paint
// builds the page from html. Headers, kept columns and the cells of a row share one index and have
// to stay aligned.
ReportPreview::ReportPreview(const ReportDefinition &definition, const store::Cursor &cursor) : m_definition(definition)
{
    QList<int> fields;
    QList<ReportColumn> kept;
    for (const ReportColumn &c : definition.columns) {
        const int f = cursor.fieldIndex(c.field);
        if (f < 0)
            continue;
        fields.append(f);
        kept.append(c);
        m_headers.append(c.header);
    }
    // html pairs headers and columns by position, so columns whose field was not found must go: of
    // three columns with the second unknown, two remain in both lists.
    m_definition.columns = kept;
    const int n = cursor.recordCount();
    for (int row = 0; row < n; ++row) {
        QStringList cells;
        for (int f : std::as_const(fields)) {
            const QVariant v = cursor.valueAt(row, f);
            // Logical values are put into words here instead of through displayText; a null value
            // converts to false and prints as "Нет".
            if (cursor.field(f).type == store::FieldType::Logical)
                cells.append(v.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет"));
            else
                cells.append(CursorTableModel::displayText(cursor, f, v));
        }
        m_rows.append(cells);
    }
}

QString ReportPreview::html() const
{
    QString out = QStringLiteral("<html><body>");
    out += QStringLiteral("<h2>%1</h2>").arg(m_definition.title.toHtmlEscaped());
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    for (int i = 0; i < m_headers.size(); ++i) {
        // The width is clamped here too, as a definition need not have come through load: 10 gives
        // 80, 0 gives 8 and 1000 gives 254 * 8 = 2032.
        out += QStringLiteral("<th width=\"%1\">%2</th>")
                   .arg(qBound(1, m_definition.columns.at(i).width, ReportDefinition::MaxWidth) * 8)
                   .arg(m_headers.at(i).toHtmlEscaped());
    }
    out += QStringLiteral("</tr>");
    for (const QStringList &cells : m_rows) {
        out += QStringLiteral("<tr>");
        // Escaping keeps characters such as "<" and "&" in the data as visible text instead of
        // markup.
        for (const QString &cell : cells)
            out += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table></body></html>");
    return out;
}

void ReportPreview::paint(QPrinter *printer) const
{
    QTextDocument doc;
    doc.setHtml(html());
    doc.print(printer);
}

int ReportPreview::exec(QWidget *parent) const
{
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("reportpreview"));
    dialog.setWindowTitle(m_definition.title.isEmpty() ? QStringLiteral("Печать отчета") : m_definition.title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter *p) { paint(p); });
    return DialogRunner::run(dialog);
}

} // namespace framework
