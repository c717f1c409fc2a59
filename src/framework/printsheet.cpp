// The sheet is built with a text cursor: heading blocks, then a table whose first row is its header row, so
// that the document's layout repeats it on every page the table runs onto.
#include "framework/printsheet.h"

#include "framework/dialogrunner.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

namespace framework {

namespace {

constexpr qreal kTitleScale = 1.4;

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
    // No grid: shaded heads and captions mark the rows. Collapsed borders would cost four times the painting.
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBorder(0);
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
    const QTextCharFormat body = textFormat(sheet.pointSize, false);
    const QTextCharFormat bold = textFormat(sheet.pointSize, true);
    document->setDefaultFont(body.font());
    document->setDocumentMargin(0);

    QTextCursor cursor(document.get());
    insertLine(cursor, sheet.title, textFormat(sheet.pointSize * kTitleScale, true), true);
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
        fillCell(table, 0, c, sheet.columns[c].caption, bold, sheet.columns[c].alignment);
    }
    int row = 1;
    for (const SheetGroup &group : sheet.groups) {
        if (!group.caption.isEmpty()) {
            table->mergeCells(row, 0, 1, columns);
            QTextTableCellFormat shade;
            shade.setBackground(QColor(0xF2, 0xF2, 0xF2));
            table->cellAt(row, 0).setFormat(shade);
            // A caption over rows stands out; a caption alone (a slot nobody booked) reads as plain text.
            fillCell(table, row, 0, group.caption, group.rows.isEmpty() ? body : bold, Qt::AlignLeft);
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

void printDocument(QTextDocument &document, QPagedPaintDevice *device)
{
    // Laid out at the screen's resolution, where the document's layout is quick, and painted scaled up to the
    // device's: a layout at the device itself costs ten times as much for the same pages. The document is laid
    // out in place: a copy for the device would cost a tenth of the preview's time.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal sourceDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const qreal scale = device->logicalDpiY() / sourceDpi;
    const QRectF paint = device->pageLayout().paintRectPixels(device->logicalDpiX());
    const QFontMetricsF footer(document.defaultFont());
    const qreal footerHeight = footer.height() * 2;
    const QSizeF page(paint.width() / scale, paint.height() / scale - footerHeight);
    if (page.width() <= 0 || page.height() <= 0)
        return;
    document.setPageSize(page);
    const int pages = document.pageCount();

    QPainter painter(device);
    painter.scale(scale, scale);
    // The painter is scaled: the footer's font is sized in the layout's pixels, not in the device's points.
    QFont footerFont = document.defaultFont();
    footerFont.setPixelSize(qRound(footerFont.pointSizeF() * sourceDpi / 72.0));
    painter.setFont(footerFont);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device->newPage();
        const QRectF view(0, i * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.drawText(QRectF(0, page.height(), page.width(), footerHeight), Qt::AlignHCenter | Qt::AlignBottom,
            QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages));
    }
}

void printSheet(const Sheet &sheet, QPagedPaintDevice *device)
{
    printDocument(*sheetDocument(sheet), device);
}

SheetPreview::SheetPreview(const Sheet &sheet, QWidget *parent)
    : QPrintPreviewDialog(parent), m_sheet(sheet), m_document(sheetDocument(sheet))
{
    setObjectName(QStringLiteral("sheetpreview"));
    setWindowTitle(sheet.name);
    printer()->setPageSize(QPageSize(sheet.pageSize));
    printer()->setPageOrientation(sheet.orientation);
    printer()->setDocName(sheet.name);
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printDocument(*m_document, p); });
}

SheetPreview::~SheetPreview() = default;

int previewSheet(const Sheet &sheet, QWidget *parent)
{
    SheetPreview preview(sheet, parent);
    preview.resize(900, 1000);
    return DialogRunner::run(preview);
}

} // namespace framework
