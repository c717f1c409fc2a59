// A printed sheet: a heading, then one table whose rows fall into captioned groups, laid out by Qt's text
// document. The table's column heads repeat at the top of every page; the page number is printed at the
// bottom of each page. `SheetPreview` shows the sheet in Qt's print preview, from which the user prints.
#pragma once

#include <QDate>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace framework {

struct SheetColumn
{
    QString caption;
    int widthPercent = 0; // of the page's width; 0 leaves the column to the layout
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct SheetGroup
{
    QString caption; // a row over the whole width; empty for none
    QList<QStringList> rows; // one text per column
};

struct Sheet
{
    QString name; // the preview window's title and the printed document's name
    QString title; // the first, larger line of the heading
    QStringList heading; // the lines under the title
    QList<SheetColumn> columns;
    QList<SheetGroup> groups;
    QString emptyText; // printed in place of the table when there are no groups
    QDate printed; // printed under the heading as the sheet's date
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    qreal pointSize = 10; // of the table's text; the title is larger
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    bool isEmpty() const { return groups.isEmpty(); }
};

// A day as a sheet's heading names it: "Вторник, 22 декабря 2026".
QString sheetDayText(const QDate &day);

// The sheet as a text document, not paginated: printing breaks it into the printer's pages.
std::unique_ptr<QTextDocument> sheetDocument(const Sheet &sheet);
// Prints the document on the device's pages, "Страница 1 из 3" at the foot of each; the document takes the
// page size of the device's paint area. With `mostPages` above 0 only that many of the first pages are
// printed. Returns the number of the document's pages.
int printDocument(QTextDocument &document, QPagedPaintDevice *device, int mostPages = 0);
// Prints the sheet's first page alone, as the whole sheet's first page but for its foot, which names the page
// alone ("Страница 1"); false, with nothing printed, when the sheet is short enough to be printed whole at once.
bool printFirstPage(const Sheet &sheet, QPagedPaintDevice *device);
// Prints the sheet on the device, page numbers included.
void printSheet(const Sheet &sheet, QPagedPaintDevice *device);

// Qt's print preview of a sheet, on a printer set to the sheet's page size. When the window comes up it shows
// the first page alone as soon as that is laid out (its foot naming the page alone until the count is known),
// and every page once the first has been painted, from the event loop; the page count and the navigation
// follow. Printing from the preview lays out the whole sheet.
class SheetPreview : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    explicit SheetPreview(const Sheet &sheet, QWidget *parent = nullptr);
    ~SheetPreview() override;

    const Sheet &sheet() const { return m_sheet; }
    const QTextDocument &document() const { return *m_document; }
    // The pages the preview holds so far, and the sheet's pages in all (0 until the whole sheet is laid out).
    int pagesShown() const { return m_shown; }
    int pagesInAll() const { return m_pages; }
    bool allShown() const { return m_pages > 0 && m_shown == m_pages; }

    void setVisible(bool visible) override;

signals:
    // The preview holds every page of the sheet.
    void allPagesShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Records the first page alone (printFirstPage()); false when the sheet is short enough to be recorded
    // whole at once.
    bool firstPageAlone(QPrinter *printer);
    void showTheRest();

    Sheet m_sheet;
    std::unique_ptr<QTextDocument> m_document;
    int m_mostPages = 0; // of the next recording; 0 for every page
    int m_shown = 0;
    int m_pages = 0;
    bool m_cameUp = false;
    bool m_restAsked = false;
};

// Shows the sheet's preview modally through the dialog runner; returns the dialog's result.
int previewSheet(const Sheet &sheet, QWidget *parent = nullptr);

} // namespace framework
