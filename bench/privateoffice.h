// A private LibreOffice Calc for the benchmarks: its own profile and pipe, started before the measurement so
// that what is measured meets an office that runs already, and ended with its profile after it. Headless unless
// asked for windows, which then need a display.
#pragma once

#include "reports/spreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

class PrivateOffice
{
public:
    explicit PrivateOffice(bool headless = true)
    {
        reports::SpreadsheetSettings &settings = reports::Spreadsheet::settings();
        settings.pipeName = QStringLiteral("virando_bench_%1").arg(QCoreApplication::applicationPid());
        settings.arguments
            = {QStringLiteral("-env:UserInstallation=%1").arg(QUrl::fromLocalFile(m_profile.path()).toString())};
        if (headless)
            settings.arguments.prepend(QStringLiteral("--headless"));
        reports::Spreadsheet start;
        start.attach();
    }
    ~PrivateOffice()
    {
        reports::Spreadsheet stop;
        stop.attach();
        stop.quit();
        // The profile is removed with its directory once the office has gone.
        for (int i = 0; i < 200 && runs(reports::Spreadsheet::settings().pipeName); ++i)
            QThread::msleep(100);
    }
    PrivateOffice(const PrivateOffice &) = delete;
    PrivateOffice &operator=(const PrivateOffice &) = delete;

    // True while a process's command line names the pipe.
    static bool runs(const QString &pipe)
    {
        const QByteArray needle = QStringLiteral("pipe,name=%1;").arg(pipe).toUtf8();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(needle))
                return true;
        }
        return false;
    }

private:
    QTemporaryDir m_profile;
};
