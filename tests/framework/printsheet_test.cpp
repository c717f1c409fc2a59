// The printed sheet's layout: what the preview and the printer get, read back from a printed PDF.
#include "framework/dialogrunner.h"
#include "framework/printsheet.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// Prints made-up sheets to PDF and checks the text read back from each page, so the tests judge
// the layout as a reader gets it. The rows are numbered, which shows where a page break fell.
// PrintedSheet prints in its constructor and starts pdftotext or pdfinfo at each question, so both
// programs must be installed. The preview test prints no file: it gives DialogRunner a handler
// that inspects the dialog in the user's place.
framework::Sheet sheetOfRows(int rows)
{
    framework::Sheet sheet;
    sheet.name = QStringLiteral("Проба");
    sheet.title = QStringLiteral("Медицинский отдел");
    sheet.heading = {QStringLiteral("Пациент: Иванов И. И.")};
    sheet.printed = QDate(2026, 12, 22);
    sheet.columns = {{QStringLiteral("Время"), 15, Qt::AlignLeft}, {QStringLiteral("Процедура"), 60, Qt::AlignLeft},
        {QStringLiteral("Минут"), 25, Qt::AlignRight}};
    sheet.emptyText = QStringLiteral("Записей нет.");
    framework::SheetGroup group {QStringLiteral("Вторник, 22 декабря 2026"), {}};
    // The numbers are labels, not real times: row 80 reads "80:00". With no rows the group is
    // still added, with its title alone.
    for (int i = 1; i <= rows; ++i)
        group.rows.append({QStringLiteral("%1:00").arg(i), QStringLiteral("Процедура номер %1").arg(i), "30"});
    sheet.groups.append(group);
    return sheet;
}

// Holds one printed PDF in a temporary directory of its own; the file disappears with the object.
class PrintedSheet
{
public:
    explicit PrintedSheet(const framework::Sheet &sheet)
    {
        m_pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_pdf);
        // The size comes from the sheet and is set before printing, so that the pages are laid out
        // for it.
        printer.setPageSize(QPageSize(sheet.pageSize));
        framework::printSheet(sheet, &printer);
    }

    // The text of one page (from 1), as a PDF reader extracts it.
    QString page(int number) const
    {
        QProcess p;
        const QString n = QString::number(number);
        // -layout keeps the columns side by side, equal -f and -l pick one page, and the final "-"
        // sends the text to standard output.
        p.start(QStringLiteral("pdftotext"), {"-layout", "-f", n, "-l", n, m_pdf, "-"});
        // A failure comes back as text, so a check that prints the page also shows the reason.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Reads the number after "Pages:", whose six characters mid(6) skips. Without such a line, as
    // when pdfinfo cannot start, the result is -1, which no expected count equals.
    int pages() const
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {m_pdf});
        p.waitForFinished(30000);
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

private:
    QTemporaryDir m_dir;
    QString m_pdf;
};

} // namespace

TEST(PrintSheetTest, LongListRunsOverPagesWithTheColumnHeadsRepeatedAndPageNumbers)
{
    const PrintedSheet printed(sheetOfRows(80));
    ASSERT_GE(printed.pages(), 2);
    const QString first = printed.page(1);
    const QString second = printed.page(2);
    EXPECT_TRUE(first.contains("Медицинский отдел")) << first.toStdString();
    EXPECT_TRUE(first.contains("Дата печати: 22.12.2026")) << first.toStdString();
    EXPECT_TRUE(first.contains("Вторник, 22 декабря 2026")) << first.toStdString();
    // The space after the 1 keeps rows 10 to 19 from matching.
    EXPECT_TRUE(first.contains("Процедура номер 1 ")) << first.toStdString();
    EXPECT_FALSE(first.contains("Процедура номер 80")) << first.toStdString();
    // The heads again at the top of the second page, above the rows that did not fit on the first.
    EXPECT_TRUE(second.contains("Время")) << second.toStdString();
    // Each row's text starts with this word too, followed by one space; two spaces or a line end
    // mark the column head.
    EXPECT_TRUE(second.contains("Процедура  ") || second.contains("Процедура\n")) << second.toStdString();
    EXPECT_TRUE(second.contains("Минут")) << second.toStdString();
    EXPECT_LT(second.indexOf("Минут"), second.indexOf("Процедура номер")) << second.toStdString();
    EXPECT_FALSE(second.contains("Медицинский отдел")) << "the heading is printed once";
    const QString last = printed.page(printed.pages());
    EXPECT_TRUE(last.contains("Процедура номер 80")) << last.toStdString();
    // trimmed() also drops the form feed that pdftotext puts after a page, leaving the page number
    // as the last line.
    EXPECT_EQ(first.trimmed().split(QLatin1Char('\n')).last().trimmed(),
        QStringLiteral("Страница 1 из %1").arg(printed.pages()));
    EXPECT_EQ(second.trimmed().split(QLatin1Char('\n')).last().trimmed(),
        QStringLiteral("Страница 2 из %1").arg(printed.pages()));
}

TEST(PrintSheetTest, ShortListFitsOnePageAndAnEmptySheetPrintsItsText)
{
    const PrintedSheet shortList(sheetOfRows(5));
    EXPECT_EQ(shortList.pages(), 1);
    EXPECT_TRUE(shortList.page(1).contains("Процедура номер 5"));

    framework::Sheet empty = sheetOfRows(0);
    // sheetOfRows(0) still holds a titled group, so the groups are cleared to get a sheet with
    // none.
    empty.groups.clear();
    const PrintedSheet nothing(empty);
    const QString text = nothing.page(1);
    EXPECT_EQ(nothing.pages(), 1);
    EXPECT_TRUE(text.contains("Записей нет.")) << text.toStdString();
    EXPECT_FALSE(text.contains("Время")) << "no table without rows";
}

TEST(PrintSheetTest, PreviewShowsTheSheetOnItsPageSizeThroughTheDialogRunner)
{
    framework::Sheet sheet = sheetOfRows(80);
    sheet.pageSize = QPageSize::A5;
    int pagesShown = 0;
    QString title;
    // The handler captures locals by reference, so it is removed again as soon as previewSheet()
    // returns.
    framework::DialogRunner::setHandler([&](QDialog &d) {
        title = d.windowTitle();
        auto *widget = d.findChild<QPrintPreviewWidget *>();
        EXPECT_NE(widget, nullptr);
        if (widget) {
            // Has the pages laid out now; pageCount() counts only what has been generated.
            widget->updatePreview();
            pagesShown = widget->pageCount();
        }
        auto *preview = qobject_cast<framework::SheetPreview *>(&d);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A5);
        }
        // The handler's value stands for the dialog's result and comes back from previewSheet().
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(framework::previewSheet(sheet), int(QDialog::Rejected));
    framework::DialogRunner::setHandler({});
    EXPECT_EQ(title, QStringLiteral("Проба"));
    EXPECT_GE(pagesShown, 3) << "80 rows on A5 take three pages or more";
}
