// A guard over the private office a test starts on its own pipe: a watchdog process ends the office and removes
// its profile when the test process ends in any way (a crash, a kill by the test runner) or when the test runs
// past its deadline, so that no run hangs on the office or leaves one behind. Ending the guard asks the office
// to quit and kills whatever of it is left.
#pragma once

#include "reports/spreadsheet.h"
#include "reports/spreadsheetmodule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class OfficeWatch
{
public:
    // The watchdog gives the office deadlineSeconds; a test still talking to it then sees the connection go.
    OfficeWatch(const QString &pipe, const QString &profileDir, int deadlineSeconds = 300) : m_pipe(pipe)
    {
        const QByteArray pipeArg = pipe.toLocal8Bit();
        const QByteArray profileArg = profileDir.toLocal8Bit();
        const QByteArray deadlineArg = QByteArray::number(deadlineSeconds);
        const pid_t parent = ::getpid();
        // Its own command line never holds the needle, so it never takes itself for the office.
        static const char script[]
            = "kill_office() {\n"
              "  for d in /proc/[0-9]*; do\n"
              "    if tr '\\000' ' ' 2>/dev/null < \"$d/cmdline\" | grep -qF \"pipe,name=$1;\"; then\n"
              "      kill -9 \"${d#/proc/}\" 2>/dev/null\n"
              "    fi\n"
              "  done\n"
              "}\n"
              "trap 'kill_office \"$1\"; rm -rf -- \"$2\"; exit 0' TERM\n"
              "trap 'exit 0' USR1\n"
              "left=$3\n"
              "while [ \"$left\" -gt 0 ]; do sleep 1 & wait $!; left=$((left - 1)); done\n"
              "kill_office \"$1\"\n";
        m_watchdog = ::fork();
        if (m_watchdog == 0) {
            // Told when the test process goes, however it goes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(0);
            ::execl("/bin/sh", "sh", "-c", script, "officewatch", pipeArg.constData(), profileArg.constData(),
                deadlineArg.constData(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        EXPECT_GT(m_watchdog, 0) << "no watchdog over the office";
    }

    ~OfficeWatch()
    {
        stop();
        if (m_watchdog > 0) {
            // Dismissed without its end action: the office is gone and the profile is its owner's to remove.
            ::kill(m_watchdog, SIGUSR1);
            ::waitpid(m_watchdog, nullptr, 0);
        }
    }

    OfficeWatch(const OfficeWatch &) = delete;
    OfficeWatch &operator=(const OfficeWatch &) = delete;

    // Processes whose command line names the pipe: the office started on it and its launcher.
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

    // Asks the office on the pipe to quit, only when one answers there (never starting one to do so), waits for
    // its processes to go and kills those that stay.
    void stop()
    {
        if (processIdsOn(m_pipe).isEmpty())
            return;
        reports::SpreadsheetSettings settings = reports::Spreadsheet::settings();
        settings.pipeName = m_pipe;
        try {
            const std::unique_ptr<reports::SpreadsheetDriver> driver
                = reports::SpreadsheetModule::createDriver(settings);
            if (driver->connect(settings) && !driver->quit())
                ADD_FAILURE() << "the office did not quit: " << driver->errorText().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the office could not be asked to quit: " << e.what();
        }
        for (int i = 0; i < 200 && !processIdsOn(m_pipe).isEmpty(); ++i)
            QThread::msleep(100);
        for (qint64 id : processIdsOn(m_pipe)) {
            ADD_FAILURE() << "office process " << id << " left running";
            ::kill(pid_t(id), SIGKILL);
        }
    }

private:
    QString m_pipe;
    pid_t m_watchdog = -1;
};
