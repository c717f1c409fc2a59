// The table export and the spreadsheet operations against a real headless LibreOffice Calc, read back through
// the same operations.
#include "calcfixture.h"
#include "reports/spreadsheet.h"
#include "reports/templatepath.h"
#include "reports/xlstable.h"
#include "store/error.h"

#include <QDate>
#include <QDateTime>

namespace {

using reports::AttachOutcome;
using reports::Spreadsheet;
using store::FieldDef;

// Turns a work table into a Calc workbook and reads the result back cell by cell. table() fills a
// cursor named curexport in the fixture's session, xlstable writes it to a new workbook, and
// current() attaches a fresh Spreadsheet to that workbook. The CalcTest cases share one office, so
// workbooks of an earlier test may still be open: exact counts are taken relative to a starting
// value or after discardWorkbooks. CalcStart stays outside the fixture and uses its own profile
// and pipe, because it must begin with no office running.
class CalcTest : public CalcFixture
{
protected:
    // A result set of every kind of field, rows given in the order they are appended.
    store::Cursor &table(const QList<QVariantList> &rows)
    {
        // The order of the fields fixes the sheet's columns: name is column 1 and sum is column 6,
        // and the tests address cells by these numbers.
        store::Cursor &c = m_session->createWorkTable("curexport",
            {FieldDef::text("name", 30), FieldDef::integer("qty"), FieldDef::date("day"), FieldDef::dateTime("at"),
                FieldDef::logical("paid"), FieldDef::real("sum")});
        for (const QVariantList &row : rows)
            c.appendRow(row);
        return c;
    }
};

TEST_F(CalcTest, ExportWritesHeaderAndRowsKeepingTypes)
{
    // The seconds are not zero, so a time cut to minutes on its way through the sheet would fail
    // the comparison below.
    const QDateTime at(QDate(2012, 10, 3), QTime(9, 30, 15));
    table({
        {"  Иванов Пётр  ", 12, QDate(2012, 10, 31), at, true, 2.5},
        {"Ёжикова Анна Сергеевна", -3, QDate(2000, 2, 29), QDateTime(QDate(2013, 1, 1), QTime(0, 0)), false, 0.0},
        {" ", 0, QDate(), QDateTime(), false, 1e6},
        // Texts that look like a formula or a number stay the texts they are.
        {" =1+2", 0, QDate(), QDateTime(), false, 0.0},
        {"007 ", 0, QDate(), QDateTime(), false, 0.0},
    });
    // The probe attaches before the export, which gives a baseline count that already includes
    // workbooks left open by other tests.
    Spreadsheet probe;
    probe.attach();
    const int before = probe.workbookCount();

    reports::xlstable(*m_session, "curexport");

    EXPECT_EQ(probe.workbookCount(), before + 1);
    auto sheet = current();
    const QStringList header = {"NAME", "QTY", "DAY", "AT", "PAID", "SUM"};
    for (int col = 1; col <= header.size(); ++col)
        EXPECT_EQ(sheet->cell(1, col), QVariant(header[col - 1])) << col;
    // Column 7 lies just past the six fields, so a value here would mean the export wrote beyond
    // the table.
    EXPECT_FALSE(sheet->cell(1, 7).isValid());

    struct Expected
    {
        // Rows and columns count from 1 and row 1 is the header, so record n is at row n + 1: the
        // fourth record, " =1+2", is checked at row 5.
        int row, col;
        QVariant value;
    };
    // Text is expected without its outer blanks. A whole number is expected as qint64 whatever its
    // field: 1e6 in the real field sum comes back as qint64(1000000), while 2.5 in the same field
    // stays a double.
    const QList<Expected> cells = {
        {2, 1, QString("Иванов Пётр")},
        {2, 2, qint64(12)},
        {2, 3, QDate(2012, 10, 31)},
        {2, 4, at},
        {2, 5, true},
        {2, 6, 2.5},
        {3, 1, QString("Ёжикова Анна Сергеевна")},
        {3, 2, qint64(-3)},
        {3, 3, QDate(2000, 2, 29)},
        {3, 4, QDateTime(QDate(2013, 1, 1), QTime(0, 0))},
        {3, 5, false},
        {4, 1, QVariant()}, // blanks only: nothing left
        {4, 2, qint64(0)},
        {4, 3, QVariant()}, // empty date
        {4, 4, QVariant()},
        {4, 6, qint64(1000000)},
        {5, 1, QString("=1+2")},
        {6, 1, QString("007")},
    };
    for (const Expected &e : cells) {
        const QVariant got = sheet->cell(e.row, e.col);
        // The type is checked apart from the value because QVariant compares numbers across types:
        // a 12 read back as a double would still equal qint64(12).
        EXPECT_EQ(got.typeId(), e.value.typeId()) << e.row << "," << e.col << " " << got.toString().toStdString();
        EXPECT_EQ(got, e.value) << e.row << "," << e.col << " " << got.toString().toStdString();
    }
    // Five records take rows 2 to 6, so row 7 must be empty.
    EXPECT_FALSE(sheet->cell(7, 1).isValid());

    EXPECT_TRUE(sheet->rowBold(1));
    EXPECT_FALSE(sheet->rowBold(2));
    // The freeze is expected at row 2, column 1, directly below the header.
    EXPECT_EQ(sheet->frozenAt(), std::make_pair(2, 1));
    for (int col = 1; col <= header.size(); ++col)
        EXPECT_TRUE(sheet->columnFitted(col)) << col;
    // Fitted to the contents: the long names make the first column wider than the logical one.
    EXPECT_GT(sheet->columnWidth(1), sheet->columnWidth(5) + 1000);
}

TEST_F(CalcTest, ExportFollowsTheTablesPresentOrderAndFilter)
{
    store::Cursor &c = table({{"Сидоров", 3, QDate(), QDateTime(), false, 0.0},
        {"Абрамов", 1, QDate(), QDateTime(), false, 0.0}, {"Петров", 2, QDate(), QDateTime(), true, 0.0}});
    // The tag has to exist before setOrder can select it by name.
    c.addTag(store::Tag::onField("name", "name"));
    c.setOrder("name");
    // By name the order is Абрамов, Петров, Сидоров, although Сидоров was appended first. Dropping
    // qty 2 removes Петров from the middle, so Сидоров moves up to row 3 and row 4 stays empty.
    c.setFilter([](const store::RowView &row) { return row.value("qty").toInt() != 2; });

    // The cursor itself is passed here, carrying the order and filter just set on it.
    reports::xlstable(c);

    auto sheet = current();
    EXPECT_EQ(sheet->cell(2, 1), QVariant("Абрамов"));
    EXPECT_EQ(sheet->cell(3, 1), QVariant("Сидоров"));
    EXPECT_FALSE(sheet->cell(4, 1).isValid());
}

TEST_F(CalcTest, EmptyTableGivesTheBoldHeaderAlone)
{
    // With no rows the append loop does nothing, so the header can come only from the field
    // definitions.
    table({});
    reports::xlstable(*m_session, "curexport");

    auto sheet = current();
    EXPECT_EQ(sheet->cell(1, 1), QVariant("NAME"));
    EXPECT_EQ(sheet->cell(1, 6), QVariant("SUM"));
    for (int col = 1; col <= 6; ++col)
        EXPECT_FALSE(sheet->cell(2, col).isValid()) << col;
    EXPECT_TRUE(sheet->rowBold(1));
    EXPECT_EQ(sheet->frozenAt(), std::make_pair(2, 1));
    EXPECT_TRUE(sheet->columnFitted(1));
}

TEST_F(CalcTest, SecondExportAddsAWorkbookToTheRunningCalc)
{
    table({{"Один", 1, QDate(2012, 1, 1), QDateTime(), true, 0.0}});
    Spreadsheet probe;
    probe.attach(); // the suite's office runs from here on
    // One office may show up as more than one process, so the number is remembered and compared
    // later, not expected to be 1.
    const int processes = processesOn(Spreadsheet::settings().pipeName);
    ASSERT_GT(processes, 0);
    const int before = probe.workbookCount();

    reports::xlstable(*m_session, "curexport");
    reports::xlstable(*m_session, "curexport");

    EXPECT_EQ(probe.workbookCount(), before + 2);
    EXPECT_EQ(processesOn(Spreadsheet::settings().pipeName), processes);
    // A new Spreadsheet must join the office already there: the outcome is Attached, and a
    // startedProcess of 0 means it launched nothing itself.
    Spreadsheet again;
    EXPECT_EQ(again.attach(), AttachOutcome::Attached);
    EXPECT_EQ(again.startedProcess(), 0);
}

TEST_F(CalcTest, DiscardingTheWorkbooksLeavesTheOfficeRunningForTheNextExport)
{
    table({{"Один", 1, QDate(2012, 1, 1), QDateTime(), true, 0.0}});
    reports::xlstable(*m_session, "curexport");
    reports::xlstable(*m_session, "curexport");
    Spreadsheet probe;
    ASSERT_EQ(probe.attach(), AttachOutcome::Attached);
    // The ids are kept, not just their number, because an office that ended and was started again
    // could give the same count.
    const QList<qint64> office = processIdsOn(Spreadsheet::settings().pipeName);
    ASSERT_GE(probe.workbookCount(), 2);

    // This closes the workbooks of earlier tests too, which is why the counts below can be exact:
    // 0 now, and 1 after the next export.
    probe.discardWorkbooks();

    EXPECT_EQ(probe.workbookCount(), 0);
    EXPECT_EQ(processIdsOn(Spreadsheet::settings().pipeName), office);
    reports::xlstable(*m_session, "curexport");
    EXPECT_EQ(probe.workbookCount(), 1);
    EXPECT_EQ(current()->cell(2, 1), QVariant("Один"));
}

TEST_F(CalcTest, WorkbookFromTheShippedTemplateCarriesItsContent)
{
    Spreadsheet sheet;
    sheet.attach();
    const int before = sheet.workbookCount();
    // The new workbook becomes the one in hand, so the cells below are read without a call to
    // useCurrentWorkbook.
    sheet.addWorkbook(reports::templatePath());
    EXPECT_EQ(sheet.workbookCount(), before + 1);

    EXPECT_EQ(sheet.cell(1, 1), QVariant("Отчёт врача о процедурах"));
    EXPECT_EQ(sheet.cell(5, 2), QVariant("Фамилия, имя, отчество"));
    // The cells the monthly report fills are free.
    for (auto [row, col] : {std::pair {3, 1}, {3, 7}, {3, 12}, {5, 5}, {6, 1}, {6, 4}})
        EXPECT_FALSE(sheet.cell(row, col).isValid()) << row << "," << col;

    // Writing the report's cells keeps the template's own around them, blanks of the tables included.
    sheet.setCell(3, 1, "Петрова Е.В.      ");
    // Text goes in exactly as given: setCell keeps trailing blanks, as the name in column 1 shows,
    // whereas an exported table loses them.
    sheet.setCell(3, 7, "ОКТ 2012");
    sheet.setCell(3, 12, 2);
    sheet.setCell(6, 1, 1);
    sheet.setCell(6, 4, QDate(2012, 10, 3));
    sheet.show();
    EXPECT_EQ(sheet.cell(3, 1), QVariant("Петрова Е.В.      "));
    EXPECT_EQ(sheet.cell(3, 7), QVariant("ОКТ 2012"));
    EXPECT_EQ(sheet.cell(3, 12), QVariant(qint64(2)));
    EXPECT_EQ(sheet.cell(6, 4), QVariant(QDate(2012, 10, 3)));
    EXPECT_EQ(sheet.cell(2, 1), QVariant("Врач"));
    EXPECT_EQ(sheet.cell(5, 4), QVariant("Окончание путёвки"));
    sheet.release();
    EXPECT_FALSE(sheet.isAttached());
}

TEST_F(CalcTest, FailuresNameWhatIsMissingAndTheNextExportWorks)
{
    Spreadsheet sheet;
    sheet.attach();
    try {
        // FAIL() returns from the test and throws nothing, so the handler below sees only the
        // error raised by addWorkbook.
        sheet.addWorkbook(dir.filePath("нет/tup.xlt"));
        FAIL() << "a missing template was accepted";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), reports::SpreadsheetFailed);
        EXPECT_EQ(e.message(), QStringLiteral("Нет шаблона %1.").arg(dir.filePath("нет/tup.xlt")));
    }

    // Without a workbook the application refuses, and says so.
    try {
        // The sheet is still attached, but the failed addWorkbook left it with no workbook in
        // hand. The error's statement is expected to give the call together with its argument.
        sheet.boldRow(1);
        FAIL() << "bold without a workbook";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("В LibreOffice Calc нет книги для записи."));
        EXPECT_EQ(e.statement(), QStringLiteral("boldRow(1)"));
    }

    table({{"После ошибки", 7, QDate(), QDateTime(), false, 0.0}});
    reports::xlstable(*m_session, "curexport");
    // The local variable hides the method of the same name from its own initializer onwards, hence
    // the qualified call.
    auto current = CalcTest::current();
    EXPECT_EQ(current->cell(2, 1), QVariant("После ошибки"));
}

// Holds the process-wide Spreadsheet settings for a scope. It must be created before they are
// changed, since it copies them on construction, and its destructor puts them back even when an
// ASSERT returns early.
struct SettingsKept
{
    const reports::SpreadsheetSettings saved = Spreadsheet::settings();
    ~SettingsKept() { Spreadsheet::settings() = saved; }
};

// Without a running office on its pipe, the export starts one, and leaves it running with the workbook.
TEST(CalcStart, ExportStartsCalcWhenNoneRuns)
{
    // The directories are declared before the watch and so are destroyed after it: the profile is
    // removed only once the office using it has been ended.
    QTemporaryDir profile;
    QTemporaryDir dataDir;
    const QString pipe = CalcFixture::pipeName() + "_start";
    // However the test leaves, the started office ends and the suite's settings come back.
    const SettingsKept kept;
    Spreadsheet::settings() = CalcFixture::privateSettings(profile.path(), pipe);
    OfficeWatch watch(pipe, profile.path());
    ASSERT_EQ(CalcFixture::processesOn(pipe), 0);
    {
        // The inner block closes the session and database before the processes are counted, so the
        // office is shown to outlive everything the export worked with.
        store::Database db(dataDir.filePath("data/virando.db"));
        store::DataSession session(db);
        store::Cursor &c = session.createWorkTable("curexport", {FieldDef::integer("code")});
        c.appendRow({42});
        reports::xlstable(c);
    }
    EXPECT_GT(CalcFixture::processesOn(pipe), 0);
    {
        // This office was started by the export alone, so its one workbook must be the exported
        // one. The block lets go of the sheet before the office is stopped.
        Spreadsheet sheet;
        EXPECT_EQ(sheet.attach(), AttachOutcome::Attached);
        EXPECT_EQ(sheet.workbookCount(), 1);
        ASSERT_TRUE(sheet.useCurrentWorkbook());
        EXPECT_EQ(sheet.cell(1, 1), QVariant("CODE"));
        EXPECT_EQ(sheet.cell(2, 1), QVariant(qint64(42)));
    }
    // Stopping explicitly, ahead of the destructor, lets the test check that no process is left on
    // the pipe.
    watch.stop();
    EXPECT_EQ(CalcFixture::processesOn(pipe), 0);
}

} // namespace
