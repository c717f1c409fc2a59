// The sheet is built with a text cursor: heading blocks, then a table whose first row is its header row, so
// that the document's layout repeats it on every page the table runs onto.
#include "framework/printsheet.h"

#include "framework/dialogrunner.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>
#include <QTimer>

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

namespace {

// Where the document's pages fall on the device: laid out at the screen's resolution, where the document's
// layout is quick, and painted scaled up to the device's: a layout at the device itself costs ten times as much
// for the same pages. The document is laid out in place: a copy for the device would cost a tenth of the
// preview's time.
struct PageGeometry
{
    qreal sourceDpi = 96.0;
    qreal scale = 1.0;
    QSizeF page; // of the text, in the layout's pixels
    qreal footerHeight = 0;

    bool usable() const { return page.width() > 0 && page.height() > 0; }
};

PageGeometry layOut(QTextDocument &document, QPagedPaintDevice *device)
{
    PageGeometry g;
    const QScreen *screen = QGuiApplication::primaryScreen();
    g.sourceDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    g.scale = device->logicalDpiY() / g.sourceDpi;
    const QRectF paint = device->pageLayout().paintRectPixels(device->logicalDpiX());
    const QFontMetricsF footer(document.defaultFont());
    g.footerHeight = footer.height() * 2;
    g.page = QSizeF(paint.width() / g.scale, paint.height() / g.scale - g.footerHeight);
    // The same size again keeps the layout already made: a preview that records its pages twice lays out once.
    if (g.usable() && document.pageSize() != g.page)
        document.setPageSize(g.page);
    return g;
}

// Paints the first `count` pages of the laid-out document; the footer names the pages in all when `pages` is
// above 0, the page alone otherwise.
void paintPages(QTextDocument &document, QPagedPaintDevice *device, const PageGeometry &g, int count, int pages)
{
    QPainter painter(device);
    painter.scale(g.scale, g.scale);
    // The painter is scaled: the footer's font is sized in the layout's pixels, not in the device's points.
    QFont footerFont = document.defaultFont();
    footerFont.setPixelSize(qRound(footerFont.pointSizeF() * g.sourceDpi / 72.0));
    painter.setFont(footerFont);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            device->newPage();
        const QRectF view(0, i * g.page.height(), g.page.width(), g.page.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        const QString footer = pages > 0 ? QStringLiteral("Страница %1 из %2").arg(i + 1).arg(pages)
                                         : QStringLiteral("Страница %1").arg(i + 1);
        painter.drawText(
            QRectF(0, g.page.height(), g.page.width(), g.footerHeight), Qt::AlignHCenter | Qt::AlignBottom, footer);
    }
}

// The sheet's first `rows` table rows (a group's caption counts as one); `whole` tells whether that is all.
Sheet firstRows(const Sheet &sheet, int rows, bool *whole)
{
    Sheet cut = sheet;
    cut.groups.clear();
    *whole = true;
    for (const SheetGroup &group : sheet.groups) {
        if (rows <= 0) {
            *whole = false;
            break;
        }
        SheetGroup part;
        part.caption = group.caption;
        if (!group.caption.isEmpty())
            --rows;
        for (const QStringList &cells : group.rows) {
            if (rows <= 0) {
                *whole = false;
                break;
            }
            part.rows.append(cells);
            --rows;
        }
        cut.groups.append(part);
    }
    return cut;
}

} // namespace

int printDocument(QTextDocument &document, QPagedPaintDevice *device, int mostPages)
{
    const PageGeometry g = layOut(document, device);
    if (!g.usable())
        return 0;
    const int pages = document.pageCount();
    paintPages(document, device, g, mostPages > 0 ? qMin(mostPages, pages) : pages, pages);
    return pages;
}

bool printFirstPage(const Sheet &sheet, QPagedPaintDevice *device)
{
    // Laid out from the sheet's first rows, enough to run onto a second page: a fraction of the whole sheet's
    // time, and the same page, since a row's place depends only on the rows above it.
    for (int rows = 64;; rows *= 2) {
        bool whole = false;
        const Sheet cut = firstRows(sheet, rows, &whole);
        if (whole)
            return false;
        std::unique_ptr<QTextDocument> first = sheetDocument(cut);
        const PageGeometry g = layOut(*first, device);
        if (!g.usable())
            return false;
        if (first->pageCount() < 2)
            continue;
        paintPages(*first, device, g, 1, 0);
        return true;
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
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
        if (m_mostPages == 1 && firstPageAlone(p))
            return;
        m_pages = printDocument(*m_document, p);
        m_shown = m_pages;
        emit allPagesShown();
    });
}

SheetPreview::~SheetPreview() = default;

void SheetPreview::setVisible(bool visible)
{
    if (!visible || m_cameUp) {
        QPrintPreviewDialog::setVisible(visible);
        return;
    }
    m_cameUp = true;
    // The dialog records its pages as it comes up: the first one alone, so that it is shown at once.
    m_mostPages = 1;
    QPrintPreviewDialog::setVisible(true);
    m_mostPages = 0;
    if (allShown())
        return;
    if (auto *pages = findChild<QPrintPreviewWidget *>())
        if (QWidget *viewport
            = pages->findChild<QGraphicsView *>() ? pages->findChild<QGraphicsView *>()->viewport() : nullptr)
            viewport->installEventFilter(this);
}

bool SheetPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The rest once the first page has been painted: the event loop has shown it by then.
    if (event->type() == QEvent::Paint && !m_restAsked) {
        m_restAsked = true;
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &SheetPreview::showTheRest);
    }
    return QPrintPreviewDialog::eventFilter(watched, event);
}

bool SheetPreview::firstPageAlone(QPrinter *printer)
{
    if (!printFirstPage(m_sheet, printer))
        return false;
    m_shown = 1;
    m_pages = 0; // not known until the whole sheet is laid out
    return true;
}

void SheetPreview::showTheRest()
{
    if (allShown())
        return;
    if (auto *pages = findChild<QPrintPreviewWidget *>()) {
        const int current = pages->currentPage();
        pages->updatePreview();
        pages->setCurrentPage(current);
    }
}

int previewSheet(const Sheet &sheet, QWidget *parent)
{
    SheetPreview preview(sheet, parent);
    preview.resize(900, 1000);
    return DialogRunner::run(preview);
}

} // namespace framework
