// The export on a machine where Calc cannot be reached or started: the error carries a message that names
// what is missing, and the caller goes on.
#include "framework/errlog.h"
#include "reports/spreadsheet.h"
#include "reports/xlstable.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/error.h"
#include "support/scriptedprompter.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using reports::Spreadsheet;

class CalcMissingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = Spreadsheet::settings();
        // A pipe nobody listens on.
        Spreadsheet::settings().pipeName = QStringLiteral("virando_missing_%1").arg(QCoreApplication::applicationPid());
        m_session = std::make_unique<store::DataSession>(*m_db);
        m_session->createWorkTable("curexport", {store::FieldDef::integer("code")}).appendRow({1});
    }
    void TearDown() override { Spreadsheet::settings() = m_saved; }

    store::Error exportError()
    {
        try {
            reports::xlstable(*m_session, "curexport");
        } catch (const store::Error &e) {
            return e;
        }
        ADD_FAILURE() << "the export did not fail";
        return store::Error(0, {});
    }

    QTemporaryDir m_dir;
    reports::SpreadsheetSettings m_saved;
    support::TestDatabase m_db {m_dir.filePath("data/virando.db"), {}};
    std::unique_ptr<store::DataSession> m_session;
};

TEST_F(CalcMissingTest, NoCalcProgramNamesTheProgram)
{
    const QString program = m_dir.filePath("libreoffice/program/soffice");
    Spreadsheet::settings().program = program;

    const store::Error e = exportError();
    EXPECT_EQ(e.number(), reports::SpreadsheetUnavailable);
    EXPECT_EQ(
        e.message(), QStringLiteral("Табличный процессор LibreOffice Calc не найден: нет программы %1.").arg(program));
    EXPECT_EQ(e.statement(), QStringLiteral("attach"));
    EXPECT_EQ(e.routine(), QStringLiteral("xlstable"));
    EXPECT_EQ(e.line(), 1);

    // The caller goes on: the session and its table are untouched, and a second try fails the same way.
    EXPECT_EQ(m_session->cursor("curexport").recordCount(), 1);
    EXPECT_EQ(exportError().message(), e.message());
}

// As the program's event dispatch does it: the escaped error goes to the handler in place, ErrLog, which shows
// its three lines in one box, and the handler goes on with its next statement.
TEST_F(CalcMissingTest, ErrorReachesErrLogAndTheProgramGoesOn)
{
    const QString program = m_dir.filePath("soffice");
    Spreadsheet::settings().program = program;
    support::ScriptedPrompter prompts;
    framework::ErrorHandler previous = framework::setErrorHandler(&framework::ErrLog);

    try {
        reports::xlstable(*m_session, "curexport");
    } catch (const store::Error &e) {
        EXPECT_TRUE(framework::handleError(e));
    }
    framework::setErrorHandler(std::move(previous));
    // Gone on: the caller's tables are still there to work with.
    EXPECT_EQ(m_session->cursor("curexport").recordCount(), 1);

    ASSERT_EQ(prompts.messages().size(), 1u);
    const support::Message &box = prompts.last();
    EXPECT_EQ(box.text,
        QStringLiteral("Ошибка возникла в: xlstable\rERROR:   1426 Табличный процессор LibreOffice Calc не найден: "
                       "нет программы %1.\rВ операторе:      1 attach")
            .arg(program));
    EXPECT_EQ(box.title, QString());
    EXPECT_EQ(box.buttons, framework::Buttons::Ok);
    EXPECT_EQ(box.icon, framework::Icon::None);
}

TEST_F(CalcMissingTest, NoModuleNamesTheModule)
{
    QTemporaryDir empty;
    Spreadsheet::settings().moduleDirs = {empty.path()};

    const store::Error e = exportError();
    EXPECT_EQ(e.number(), reports::SpreadsheetUnavailable);
    EXPECT_EQ(e.message(),
        QStringLiteral("Нет модуля связи с табличным процессором LibreOffice Calc: файл "
                       "libvirando_calc.so не найден (искали в: %1).")
            .arg(empty.path()));
    EXPECT_EQ(e.routine(), QStringLiteral("xlstable"));
    EXPECT_EQ(e.line(), 1);
}

TEST_F(CalcMissingTest, ModuleThatDoesNotLoadSaysCalcIsNotInstalled)
{
    QTemporaryDir broken;
    QFile fake(broken.filePath("libvirando_calc.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    Spreadsheet::settings().moduleDirs = {broken.path()};

    const store::Error e = exportError();
    EXPECT_EQ(e.number(), reports::SpreadsheetUnavailable);
    EXPECT_TRUE(e.message().startsWith(
        QStringLiteral("Табличный процессор LibreOffice Calc не установлен: модуль %1 не загружается (")
            .arg(fake.fileName())))
        << e.message().toStdString();
}

} // namespace
