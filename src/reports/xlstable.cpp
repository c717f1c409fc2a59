// The table export to the spreadsheet application.
#include "reports/xlstable.h"

#include "reports/spreadsheet.h"
#include "store/cursor.h"
#include "store/datasession.h"
#include "store/error.h"

namespace reports {

namespace {

// Only Text fields change here, and a null one leaves as an empty string, since toString() of a
// null gives that; other values pass through untouched.
QVariant cellValue(const store::FieldDef &field, const QVariant &value)
{
    if (field.type == store::FieldType::Text)
        return value.toString().trimmed();
    return value;
}

} // namespace

void writeTable(const store::Cursor &table, Spreadsheet &sheet)
{
    const int fields = table.fieldCount();
    for (int f = 0; f < fields; ++f)
        sheet.setCell(1, f + 1, table.fieldName(f));
    const QList<QVariantList> rows = table.visibleRows();
    int row = 2;
    for (const QVariantList &values : rows) {
        for (int f = 0; f < fields; ++f)
            sheet.setCell(row, f + 1, cellValue(table.field(f), values.value(f)));
        ++row;
    }
    sheet.boldRow(1);
    // Fitted once the cells are set, since the widths follow their content.
    sheet.fitColumns();
    sheet.freezePanes(2, 1);
}

void xlstable(store::Cursor &table)
{
    // Marks the step under way, so that a failure inside writeTable() that names no routine is
    // reported as xlstable with 3.
    int line = 1;
    try {
        Spreadsheet sheet;
        if (sheet.attach() == AttachOutcome::Canceled)
            return; // the user stopped the wait: nothing is exported
        line = 2;
        sheet.addWorkbook();
        line = 3;
        writeTable(table, sheet);
        line = 6;
        sheet.show();
        sheet.release();
    } catch (store::Error &error) {
        // An error that already names its routine keeps that place; the bare throw passes on the
        // same object, with whatever was filled in here.
        if (error.routine().isEmpty())
            error.at(QStringLiteral("xlstable"), line);
        throw;
    }
}

void xlstable(store::DataSession &session, const QString &alias)
{
    xlstable(session.cursor(alias));
}

} // namespace reports
