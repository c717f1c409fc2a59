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
// page size of the device's paint area.
void printDocument(QTextDocument &document, QPagedPaintDevice *device);
// Prints the sheet on the device, page numbers included.
void printSheet(const Sheet &sheet, QPagedPaintDevice *device);

// Qt's print preview of a sheet, on a printer set to the sheet's page size.
class SheetPreview : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    explicit SheetPreview(const Sheet &sheet, QWidget *parent = nullptr);
    ~SheetPreview() override;

    const Sheet &sheet() const { return m_sheet; }
    const QTextDocument &document() const { return *m_document; }

private:
    Sheet m_sheet;
    std::unique_ptr<QTextDocument> m_document;
};

// Shows the sheet's preview modally through the dialog runner; returns the dialog's result.
int previewSheet(const Sheet &sheet, QWidget *parent = nullptr);

} // namespace framework
