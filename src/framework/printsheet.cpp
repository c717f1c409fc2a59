// The sheet is built with a text cursor: heading blocks, then a table whose first row is its header row, so
// that the document's layout repeats it on every page the table runs onto.
#include "framework/printsheet.h"

#include "framework/dialogrunner.h"

#include <QFont>
#include <QLocale>
#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

namespace framework {

namespace {

constexpr qreal kBodyPointSize = 10;
constexpr qreal kTitlePointSize = 14;

QTextCharFormat textFormat(qreal pointSize, bool bold)
{
    QTextCharFormat format;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    format.setFont(font);
    return format;
}

void insertLine(QTextCursor &cursor, const QString &text, const QTextCharFormat &format, bool first)
{
    QTextBlockFormat block;
    block.setBottomMargin(2);
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
    cursor.insertText(text, format);
}

QTextTableFormat tableFormat(const QList<SheetColumn> &columns)
{
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(0.5);
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setHeaderRowCount(1);
    format.setTopMargin(8);
    QList<QTextLength> widths;
    for (const SheetColumn &column : columns)
        widths.append(column.widthPercent > 0 ? QTextLength(QTextLength::PercentageLength, column.widthPercent)
                                              : QTextLength(QTextLength::VariableLength, 0));
    format.setColumnWidthConstraints(widths);
    return format;
}

void fillCell(
    QTextTable *table, int row, int column, const QString &text, const QTextCharFormat &format, Qt::Alignment alignment)
{
    QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
    QTextBlockFormat block = cell.blockFormat();
    block.setAlignment(alignment);
    cell.setBlockFormat(block);
    cell.insertText(text, format);
}

int rowCountOf(const Sheet &sheet)
{
    int rows = 1;
    for (const SheetGroup &group : sheet.groups)
        rows += int(group.rows.size()) + (group.caption.isEmpty() ? 0 : 1);
    return rows;
}

} // namespace

QString sheetDayText(const QDate &day)
{
    QString text = QLocale(QLocale::Russian, QLocale::Russia).toString(day, QStringLiteral("dddd, d MMMM yyyy"));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

std::unique_ptr<QTextDocument> sheetDocument(const Sheet &sheet)
{
    auto document = std::make_unique<QTextDocument>();
    const QTextCharFormat body = textFormat(kBodyPointSize, false);
    const QTextCharFormat bold = textFormat(kBodyPointSize, true);
    document->setDefaultFont(body.font());
    document->setDocumentMargin(0);

    QTextCursor cursor(document.get());
    insertLine(cursor, sheet.title, textFormat(kTitlePointSize, true), true);
    for (const QString &line : sheet.heading)
        insertLine(cursor, line, body, false);
    if (sheet.printed.isValid())
        insertLine(cursor, QStringLiteral("Дата печати: %1").arg(sheet.printed.toString(QStringLiteral("dd.MM.yyyy"))),
            body, false);

    if (sheet.isEmpty() || sheet.columns.isEmpty()) {
        insertLine(cursor, QString(), body, false);
        insertLine(cursor, sheet.emptyText, bold, false);
        return document;
    }

    const int columns = int(sheet.columns.size());
    QTextTable *table = cursor.insertTable(rowCountOf(sheet), columns, tableFormat(sheet.columns));
    for (int c = 0; c < columns; ++c) {
        QTextTableCellFormat head;
        head.setBackground(QColor(0xE6, 0xE6, 0xE6));
        table->cellAt(0, c).setFormat(head);
        fillCell(table, 0, c, sheet.columns[c].caption, bold, Qt::AlignLeft);
    }
    int row = 1;
    for (const SheetGroup &group : sheet.groups) {
        if (!group.caption.isEmpty()) {
            table->mergeCells(row, 0, 1, columns);
            fillCell(table, row, 0, group.caption, bold, Qt::AlignLeft);
            ++row;
        }
        for (const QStringList &cells : group.rows) {
            for (int c = 0; c < columns && c < cells.size(); ++c)
                fillCell(table, row, c, cells[c], body, sheet.columns[c].alignment);
            ++row;
        }
    }
    return document;
}

void printSheet(const Sheet &sheet, QPagedPaintDevice *device)
{
    // A document without a page size of its own is paginated by print() at the device's page, with the page
    // number at the foot of each page.
    sheetDocument(sheet)->print(device);
}

SheetPreview::SheetPreview(const Sheet &sheet, QWidget *parent)
    : QPrintPreviewDialog(parent), m_sheet(sheet), m_document(sheetDocument(sheet))
{
    setObjectName(QStringLiteral("sheetpreview"));
    setWindowTitle(sheet.name);
    printer()->setPageSize(QPageSize(sheet.pageSize));
    printer()->setPageOrientation(sheet.orientation);
    printer()->setDocName(sheet.name);
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { m_document->print(p); });
}

SheetPreview::~SheetPreview() = default;

int previewSheet(const Sheet &sheet, QWidget *parent)
{
    SheetPreview preview(sheet, parent);
    preview.resize(900, 1000);
    return DialogRunner::run(preview);
}

} // namespace framework
