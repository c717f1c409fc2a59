// A private headless LibreOffice Calc for the tests: its own profile and pipe, started once for the suite and
// ended with it; a fresh database with a table to export.
#pragma once

#include "reports/spreadsheet.h"
#include "store/database.h"
#include "store/datasession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>
#include <signal.h>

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

    // Processes whose command line names the pipe: the office we started and its launcher.
    static QList<qint64> processIdsOn(const QString &pipe)
    {
        QList<qint64> ids;
        const QByteArray needle = QStringLiteral("pipe,name=%1;").arg(pipe).toUtf8();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 id = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(needle))
                ids.append(id);
        }
        return ids;
    }
    static int processesOn(const QString &pipe) { return int(processIdsOn(pipe).size()); }

    // Ends the office on the settings' pipe and waits for its process to go. An office that does not end
    // is one this test started on its own pipe: it is killed by its id, so that no run leaves one behind.
    static void stopOffice()
    {
        const QString pipe = reports::Spreadsheet::settings().pipeName;
        if (processesOn(pipe) == 0)
            return;
        try {
            reports::Spreadsheet sheet;
            sheet.attach();
            sheet.quit();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the office did not end: " << e.what();
        }
        for (int i = 0; i < 200 && processesOn(pipe) > 0; ++i)
            QThread::msleep(100);
        for (qint64 id : processIdsOn(pipe)) {
            ADD_FAILURE() << "office process " << id << " left running";
            ::kill(pid_t(id), SIGKILL);
        }
    }

    static void SetUpTestSuite()
    {
        s_profile = new QTemporaryDir;
        reports::Spreadsheet::settings() = privateSettings(s_profile->path(), pipeName());
    }

    static void TearDownTestSuite()
    {
        stopOffice();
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
    QTemporaryDir m_dir;
    std::unique_ptr<store::Database> m_db;
    std::unique_ptr<store::DataSession> m_session;
};
