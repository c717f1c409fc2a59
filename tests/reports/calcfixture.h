// A private headless LibreOffice Calc for the tests: its own profile and pipe, started once for the suite and
// ended with it, watched so that it never outlives the test process; a fresh database with a table to export.
#pragma once

#include "officewatch.h"
#include "reports/spreadsheet.h"
#include "store/database.h"
#include "store/datasession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class CalcFixture : public ::testing::Test
{
public:
    static QString pipeName() { return QStringLiteral("virando_test_%1").arg(QCoreApplication::applicationPid()); }

    static reports::SpreadsheetSettings privateSettings(const QString &profileDir, const QString &pipe)
    {
        reports::SpreadsheetSettings s;
        s.pipeName = pipe;
        s.arguments = {QStringLiteral("--headless"),
            QStringLiteral("-env:UserInstallation=%1").arg(QUrl::fromLocalFile(profileDir).toString())};
        return s;
    }

    static QList<qint64> processIdsOn(const QString &pipe) { return OfficeWatch::processIdsOn(pipe); }
    static int processesOn(const QString &pipe) { return int(processIdsOn(pipe).size()); }

    static void SetUpTestSuite()
    {
        s_profile = new QTemporaryDir;
        reports::Spreadsheet::settings() = privateSettings(s_profile->path(), pipeName());
        s_watch = new OfficeWatch(pipeName(), s_profile->path());
    }

    static void TearDownTestSuite()
    {
        delete s_watch; // ends the office
        s_watch = nullptr;
        reports::Spreadsheet::settings() = reports::SpreadsheetSettings();
        delete s_profile;
        s_profile = nullptr;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<store::Database>(m_dir.filePath("data/virando.db"));
        m_session = std::make_unique<store::DataSession>(*m_db);
    }

    // A workbook in hand: the one just exported, in front of the user.
    std::unique_ptr<reports::Spreadsheet> current()
    {
        auto sheet = std::make_unique<reports::Spreadsheet>();
        EXPECT_EQ(sheet->attach(), reports::AttachOutcome::Attached);
        EXPECT_TRUE(sheet->useCurrentWorkbook());
        return sheet;
    }

    static inline QTemporaryDir *s_profile = nullptr;
    static inline OfficeWatch *s_watch = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<store::DataSession> m_session;
};
