// Prints a report definition over a table's rows: Qt's print preview, from which the user prints.
#pragma once

#include "framework/reportdefinition.h"

#include <QList>
#include <QVariantList>

class QPrinter;
class QWidget;

namespace store {
class Cursor;
}

namespace framework {

class ReportPreview
{
public:
    // Takes the cursor's visible rows now; fields the table lacks are left out.
    ReportPreview(const ReportDefinition &definition, const store::Cursor &cursor);

    // The report as HTML: the title, a header row and one row per record.
    QString html() const;
    void paint(QPrinter *printer) const;
    // Shows the preview modally through the dialog runner; returns the dialog's result.
    int exec(QWidget *parent = nullptr) const;

    int rowCount() const { return int(m_rows.size()); }

private:
    ReportDefinition m_definition;
    QStringList m_headers;
    QList<QStringList> m_rows;
};

} // namespace framework
