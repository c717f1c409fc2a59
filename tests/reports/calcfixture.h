// A private headless LibreOffice Calc for the tests: its own profile and pipe, started once for the suite and
// ended with it, watched so that it never outlives the test process; a fresh database with the nine tables and
// a session on it to export from.
#pragma once

#include "officewatch.h"
#include "reports/spreadsheet.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/ninetables.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUrl>

#include <memory>

class CalcFixture : public support::NineTablesTest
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
    // The file waits for a lock held elsewhere as long as the program does.
    CalcFixture() : NineTablesTest(QStringLiteral("data/virando.db"), store::DatabaseOptions().busyTimeoutMs) { }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_session = std::make_unique<store::DataSession>(*db);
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
    std::unique_ptr<store::DataSession> m_session;
};
