// The doctor's monthly report filled into the shipped template in a real headless LibreOffice Calc, read back
// cell by cell through the spreadsheet operations: values, their types, and the template's content around them.
#include "calcfixture.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "reports/monthreport.h"
#include "reports/spreadsheet.h"
#include "reports/templatepath.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

using reports::Spreadsheet;

QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

class MonthReportCalcTest : public CalcFixture
{
protected:
    void SetUp() override
    {
        CalcFixture::SetUp();
        clinic::globals().reset(QDate(2012, 10, 15));
        run("INSERT INTO doctors (code, name) VALUES (1, 'Петрова Е.В.'), (2, 'Борисов Б.Б.')");
        run("INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES"
            " (7, 'Массаж', 'ежедневно', 2, 0), (3, 'Ванна жемчужная', 'через день', 1, 0),"
            " (12, 'Душ Шарко', 'ежедневно', 1, 0)");
    }

    void patient(qint64 code, const QString &name, const QString &begin, const QString &end, const QString &passtype,
        qint64 doctor)
    {
        run("INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, ?, ?, ?, ?)",
            {code, name, begin + " 14:00:00", end + " 11:00:00", passtype});
        run("INSERT INTO patients_doctors (patcode, doctcode, doctdate) VALUES (?, ?, ?)", {code, doctor, begin});
    }

    void book(qint64 patcode, qint64 proccode, const QString &at)
    {
        run("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, 1, ?, 30, 0)",
            {at, proccode, patcode});
    }
};

TEST_F(MonthReportCalcTest, FillsTheTemplatesCellsWithTheirTypesAndKeepsItsContent)
{
    patient(21, "Сидоров Олег", "2012-09-25", "2012-10-03", "коммерческая", 1);
    patient(22, "Абрамова Анна", "2012-10-05", "2012-11-02", "социальная", 1);
    patient(23, "Чужой Пациент", "2012-10-05", "2012-10-20", "социальная", 2);
    book(21, 7, "2012-10-01 09:00:00");
    book(21, 7, "2012-10-02 09:00:00");
    book(21, 12, "2012-09-30 09:00:00"); // before the month
    book(22, 3, "2012-10-31 18:00:00");
    Spreadsheet probe;
    probe.attach();
    const int before = probe.workbookCount();

    ASSERT_TRUE(reports::monthReport(*db, 1, 201210));

    EXPECT_EQ(probe.workbookCount(), before + 1);
    auto sheet = current();
    struct Expected
    {
        int row, col;
        QVariant value;
    };
    const QList<Expected> cells = {
        // The header: the doctor's name with the blanks of its field, the month, the vouchers ending in it.
        {3, 1, padded("Петрова Е.В.", clinic::kDoctorNameWidth)},
        {3, 7, QString("ОКТ 2012")},
        {3, 12, qint64(1)},
        // Every procedure a column, by code: Ванна (3), Массаж (7), Душ Шарко (12).
        {5, 5, padded("Ванна жемчужная", clinic::kProcedureNameWidth)},
        {5, 6, padded("Массаж", clinic::kProcedureNameWidth)},
        {5, 7, padded("Душ Шарко", clinic::kProcedureNameWidth)},
        {5, 8, QVariant()},
        // The patients by name, numbered.
        {6, 1, qint64(1)},
        {6, 2, padded("Абрамова Анна", clinic::kPatientNameWidth)},
        {6, 3, padded("социальная", clinic::kPasstypeWidth)},
        {6, 4, QDate(2012, 11, 2)},
        {6, 5, qint64(1)},
        {6, 6, qint64(0)},
        {6, 7, qint64(0)},
        {7, 1, qint64(2)},
        {7, 2, padded("Сидоров Олег", clinic::kPatientNameWidth)},
        {7, 3, padded("коммерческая", clinic::kPasstypeWidth)},
        {7, 4, QDate(2012, 10, 3)},
        {7, 5, qint64(0)},
        {7, 6, qint64(2)},
        {7, 7, qint64(0)},
        {7, 8, QVariant()},
        {8, 1, QVariant()},
        {8, 2, QVariant()},
        // The template's own cells around them.
        {1, 1, QString("Отчёт врача о процедурах")},
        {2, 1, QString("Врач")},
        {2, 7, QString("Месяц")},
        {5, 1, QString("№")},
        {5, 2, QString("Фамилия, имя, отчество")},
        {5, 3, QString("Путёвка")},
        {5, 4, QString("Окончание путёвки")},
        {2, 12, QString("Путёвок заканчивается в месяце")},
        {4, 5, QString("Число записей пациента на процедуру в месяце")},
    };
    for (const Expected &e : cells) {
        const QVariant got = sheet->cell(e.row, e.col);
        EXPECT_EQ(got.typeId(), e.value.typeId()) << e.row << "," << e.col << " " << got.toString().toStdString();
        EXPECT_EQ(got, e.value) << e.row << "," << e.col << " \"" << got.toString().toStdString() << '"';
    }
}

TEST_F(MonthReportCalcTest, TheShippedTemplateLeavesEveryCellTheReportWritesFree)
{
    Spreadsheet sheet;
    sheet.attach();
    sheet.addWorkbook(reports::templatePath());
    QList<std::pair<int, int>> written {{3, 1}, {3, 7}, {3, 12}};
    for (int col = 5; col <= 104; ++col)
        written.append({5, col}); // a procedure's name over each column the template prepares
    for (int row : {6, 7, 100, 1000})
        for (int col = 1; col <= 104; col += (col < 12 ? 1 : 23))
            written.append({row, col});
    for (auto [row, col] : written)
        EXPECT_FALSE(sheet.cell(row, col).isValid()) << row << "," << col;
}

// The sheet the department prints: A4 landscape, the table's area, the captions and the names on every page;
// the filled report printed (into a PDF left beside the test for a person to look at) has A4 landscape pages.
TEST_F(MonthReportCalcTest, TheFilledReportPrintsOnA4LandscapeWithItsCaptionsOnEveryPage)
{
    for (int i = 0; i < 45; ++i) {
        const qint64 code = 100 + i;
        patient(code, QStringLiteral("Пациент %1").arg(i, 2, 10, QLatin1Char('0')), "2012-10-01", "2012-10-21",
            "коммерческая", 1);
        book(code, 7, QStringLiteral("2012-10-%1 09:00:00").arg(1 + i % 20, 2, 10, QLatin1Char('0')));
    }
    ASSERT_TRUE(reports::monthReport(*db, 1, 201210));
    auto sheet = current();

    const reports::PrintSetup setup = sheet->printSetup();
    EXPECT_TRUE(setup.landscape);
    EXPECT_NEAR(setup.paperWidth, 29700, 10);
    EXPECT_NEAR(setup.paperHeight, 21000, 10);
    EXPECT_EQ(setup.areas, (QList<QRect> {QRect(QPoint(1, 1), QPoint(76, 405))}));
    EXPECT_EQ(setup.titleRows.top(), 5);
    EXPECT_EQ(setup.titleRows.bottom(), 5);
    EXPECT_EQ(setup.titleColumns.left(), 1);
    EXPECT_EQ(setup.titleColumns.right(), 2);

    const QString pdf = QCoreApplication::applicationDirPath() + QStringLiteral("/monthreport.pdf");
    QFile::remove(pdf);
    sheet->exportPdf(pdf);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each page is an object of type /Page with its own box in points: A4 is 841.9 by 595.3, on its long side.
    const QString text = QString::fromLatin1(bytes);
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    const QRegularExpression pageBox(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    int boxes = 0;
    for (const QRegularExpressionMatch &box : pageBox.globalMatch(text)) {
        ++boxes;
        EXPECT_NEAR(box.captured(1).toDouble(), 841.9, 1.0);
        EXPECT_NEAR(box.captured(2).toDouble(), 595.3, 1.0);
    }
    EXPECT_GE(boxes, 1);
    // 45 patients by 3 procedures: two pages down, and none for the empty columns of the area to the right.
    int pages = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++pages;
    EXPECT_EQ(pages, 2);
}

TEST_F(MonthReportCalcTest, NoPatientToReportOpensNoWorkbook)
{
    patient(23, "Чужой Пациент", "2012-10-05", "2012-10-20", "социальная", 2);
    Spreadsheet probe;
    probe.attach();
    const int before = probe.workbookCount();

    EXPECT_FALSE(reports::monthReport(*db, 1, 201210));
    EXPECT_FALSE(reports::monthReport(*db, 2, 201211));

    EXPECT_EQ(probe.workbookCount(), before);
}

} // namespace
