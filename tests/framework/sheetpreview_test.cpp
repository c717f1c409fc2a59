// The sheet's preview as it comes up: the first page shown alone before the rest of a long sheet is laid
// out, the same page as printed but for its foot, and every page once the event loop has run.
#include "framework/printsheet.h"

#include <gtest/gtest.h>

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

namespace {

// A day list's shape: groups under captions, `groups` of them with `rows` rows each.
framework::Sheet sheetOf(int groups, int rows)
{
    framework::Sheet sheet;
    sheet.name = QStringLiteral("Проба");
    sheet.title = QStringLiteral("Список пациентов на день");
    sheet.heading = {QStringLiteral("Исполнитель: Сидоров К. К.")};
    // A fixed date, so the sheet reads the same on whatever day the test runs.
    sheet.printed = QDate(2026, 12, 22);
    // The rows below give their cells in this order, five to a row. The widths add up to 100.
    sheet.columns = {{QStringLiteral("Время"), 10, Qt::AlignLeft}, {QStringLiteral("Процедура"), 34, Qt::AlignLeft},
        {QStringLiteral("Пациент"), 36, Qt::AlignLeft}, {QStringLiteral("Минут"), 9, Qt::AlignRight},
        {QStringLiteral("Платная"), 11, Qt::AlignLeft}};
    sheet.emptyText = QStringLiteral("Записей нет.");
    // Both counters start at 1 because they appear in the text: sheetOf(40, 7) makes 280 rows, the
    // first for patient 1-1 and the last for 40-7.
    for (int g = 1; g <= groups; ++g) {
        framework::SheetGroup group {QStringLiteral("%1:00  Массаж — свободно мест: 0 из %2").arg(g).arg(rows), {}};
        for (int i = 1; i <= rows; ++i)
            group.rows.append({QStringLiteral("%1:00").arg(g), QStringLiteral("Массаж"),
                QStringLiteral("Пациент номер %1-%2").arg(g).arg(i), QStringLiteral("30"),
                i % 2 ? QStringLiteral("да") : QString()});
        sheet.groups.append(group);
    }
    return sheet;
}

// What `print` puts on a PDF, read back page by page.
class Pdf
{
public:
    // Printing is done inside the constructor. The printer is local to it, so the file is finished
    // before any method reads it. The paper is set to A4 because the default could move the page
    // breaks.
    explicit Pdf(const std::function<void(QPrinter *)> &print)
    {
        m_file = m_dir.filePath(QStringLiteral("sheet.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        print(&printer);
    }
    // A missing file has size 0, so this is false when `print` drew nothing.
    bool exists() const { return QFileInfo(m_file).size() > 0; }
    // Runs pdftotext with the same first and last page and takes the text from its standard
    // output. A failure comes back as a marker, which shows up in the comparison where an empty
    // string might pass for an empty page.
    QString page(int number) const
    {
        QProcess p;
        const QString n = QString::number(number);
        p.start(QStringLiteral("pdftotext"), {"-layout", "-f", n, "-l", n, m_file, "-"});
        // waitForFinished is also false when the tool could not be started, for example because it
        // is not installed.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return QStringLiteral("<pdftotext failed>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Reads the count from pdfinfo's "Pages:" line. It gives -1 when the tool fails or prints no
    // such line, a value no real count equals.
    int pages() const
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {m_file});
        if (!p.waitForFinished(30000))
            return -1;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

private:
    // Removes the PDF together with the object, so whatever is needed from it must be read while
    // the Pdf lives.
    QTemporaryDir m_dir;
    QString m_file;
};

// A page's lines without their spacing, the foot apart.
QStringList linesOf(const QString &page, QString *foot)
{
    // With -layout the columns are padded by spaces, which simplified() folds into one; it also
    // empties a line holding just the form feed at a page's end. `foot` is left as it was if no
    // line starts with the page word.
    QStringList lines;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QString text = line.simplified();
        if (text.isEmpty())
            continue;
        if (text.startsWith(QStringLiteral("Страница ")))
            *foot = text;
        else
            lines << text;
    }
    return lines;
}

TEST(SheetPreviewTest, TheFirstPageAloneIsTheWholeSheetsFirstPageButForItsFoot)
{
    const framework::Sheet sheet = sheetOf(40, 7);
    const Pdf whole([&](QPrinter *p) { framework::printSheet(sheet, p); });
    const Pdf first([&](QPrinter *p) { EXPECT_TRUE(framework::printFirstPage(sheet, p)); });
    // Makes sure the sheet is long enough for the comparison to mean something; a failed count of
    // -1 stops here too.
    ASSERT_GE(whole.pages(), 5);
    ASSERT_EQ(first.pages(), 1);
    QString wholeFoot, firstFoot;
    const QStringList wholeLines = linesOf(whole.page(1), &wholeFoot);
    const QStringList firstLines = linesOf(first.page(1), &firstFoot);
    EXPECT_EQ(firstLines, wholeLines);
    // The feet must differ: the total is known once the whole sheet has been laid out, and the
    // first page alone is printed without it.
    EXPECT_EQ(wholeFoot, QStringLiteral("Страница 1 из %1").arg(whole.pages()));
    EXPECT_EQ(firstFoot, QStringLiteral("Страница 1"));
    // Two pages with no text would also compare equal, so one known row is looked for.
    EXPECT_TRUE(wholeLines.contains(QStringLiteral("1:00 Массаж Пациент номер 1-1 30 да")))
        << wholeLines.join('\n').toStdString();

    // Two groups of three rows fit on one page. The function must say false and leave the printer
    // untouched.
    const Pdf nothing([&](QPrinter *p) { EXPECT_FALSE(framework::printFirstPage(sheetOf(2, 3), p)); });
    EXPECT_FALSE(nothing.exists()) << "a short sheet is printed whole, not its first page alone";
}

// A sheet as the preview comes up with it.
struct ComingUp
{
    const char *name;
    // Passed to sheetOf as they are.
    int groups, rows;
    bool firstAlone; // the first page is shown before the others
};

// Gives GoogleTest the case's name to print in place of its bytes.
void PrintTo(const ComingUp &sheet, std::ostream *os)
{
    *os << sheet.name;
}

class PreviewComingUp : public ::testing::TestWithParam<ComingUp>
{
};

TEST_P(PreviewComingUp, ShowsTheFirstPageAtOnceAndEveryPageAfterTheEventLoop)
{
    const framework::Sheet sheet = sheetOf(GetParam().groups, GetParam().rows);
    // The number of pages to expect comes from printing the same sheet, so it follows the fonts of
    // the machine.
    const int printed = Pdf([&](QPrinter *p) { framework::printSheet(sheet, p); }).pages();
    framework::SheetPreview preview(sheet);
    // The spy must exist before show(): a short sheet is complete by the time show() returns, and
    // its signal would be missed.
    QSignalSpy all(&preview, &framework::SheetPreview::allPagesShown);
    preview.resize(900, 1000);
    preview.show();
    auto *pages = preview.findChild<QPrintPreviewWidget *>();
    ASSERT_NE(pages, nullptr);
    // No event loop has run since show(), so what is checked here is the state the user sees
    // first.
    if (GetParam().firstAlone) {
        EXPECT_EQ(pages->pageCount(), 1) << "the first page alone";
        EXPECT_EQ(preview.pagesShown(), 1);
        EXPECT_EQ(preview.pagesInAll(), 0) << "the whole sheet is not laid out yet";
        EXPECT_FALSE(preview.allShown());
        EXPECT_EQ(all.count(), 0);
        // wait() runs the event loop, which lets the rest be laid out, and gives up after 20
        // seconds.
        ASSERT_TRUE(all.wait(20000)) << "the other pages never came";
    } else {
        EXPECT_TRUE(preview.allShown()) << "a short sheet comes whole";
    }
    // Once in both cases: the signal must not come again when the later pages replace the first.
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(pages->pageCount(), printed);
    EXPECT_EQ(preview.pagesInAll(), printed);
    EXPECT_EQ(preview.pagesShown(), printed);
    // Pages count from 1 in the preview widget, so the view has not jumped while pages were added.
    EXPECT_EQ(pages->currentPage(), 1) << "the page looked at stays";
}

INSTANTIATE_TEST_SUITE_P(Framework, PreviewComingUp,
    ::testing::Values(ComingUp {"DayListOfSevenPages", 40, 7, true}, ComingUp {"OnePage", 2, 3, false}),
    [](const ::testing::TestParamInfo<ComingUp> &info) { return std::string(info.param.name); });

} // namespace
