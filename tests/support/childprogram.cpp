// The roles a test binary can play in a child process, and the test's side of the conversation with it.
#include "support/childprogram.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QProcessEnvironment>

#include <cstdio>
#include <iostream>
#include <string>

namespace support {

namespace {

const char *const RoleVariable = "VIRANDO_TEST_ROLE";

// A static inside the function is built on first use. Registrations at namespace scope run before
// main, in no fixed order between source files, so a plain global hash might not exist yet when
// the first one inserts.
QHash<QString, Role> &roles()
{
    static QHash<QString, Role> registered;
    return registered;
}

} // namespace

RoleRegistration::RoleRegistration(const char *name, Role role)
{
    // A name registered twice keeps the later role, as insert replaces the value.
    roles().insert(QString::fromLatin1(name), std::move(role));
}

// The role comes through the environment, which leaves the arguments wholly to the role. An
// unknown name returns 2 rather than -1, so it is not taken for a process without a role.
int runRequestedRole(const QStringList &arguments)
{
    const QString name = qEnvironmentVariable(RoleVariable);
    if (name.isEmpty())
        return -1;
    const auto it = roles().constFind(name);
    if (it == roles().constEnd()) {
        std::fprintf(stderr, "no role %s in this binary\n", qPrintable(name));
        return 2;
    }
    return it.value()(arguments);
}

QString readRequest()
{
    std::string line;
    // An empty request line also returns an empty string, so a role cannot tell it from the closed
    // channel.
    if (!std::getline(std::cin, line))
        return {};
    return QString::fromStdString(line);
}

void answer(const QString &line)
{
    // std::endl flushes; without it the answer could stay in the pipe's buffer while the test
    // waits in next().
    std::cout << line.toStdString() << std::endl;
}

ChildProgram::ChildProgram(const QString &role, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(RoleVariable), role);
    m_process.setProcessEnvironment(environment);
    // Errors go straight to the test's own stderr, so that standard output carries nothing but
    // what next() reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!m_process.waitForStarted(10000))
        ADD_FAILURE() << "the child program did not start";
}

ChildProgram::~ChildProgram()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

void ChildProgram::send(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(10000);
}

// Reads may bring part of a line or several, so bytes gather in m_pending: "a\nb" returns "a" and
// keeps "b" for the next call. The timeout applies to each wait for data, not to the whole line.
QString ChildProgram::next(int timeoutMs)
{
    while (!m_pending.contains('\n')) {
        if (!m_process.waitForReadyRead(timeoutMs)) {
            ADD_FAILURE() << "no answer from the child program";
            return {};
        }
        m_pending += m_process.readAllStandardOutput();
    }
    const qsizetype end = m_pending.indexOf('\n');
    // Decoded only once the line is whole, so a UTF-8 character split between two reads survives.
    const QString line = QString::fromUtf8(m_pending.left(end));
    m_pending.remove(0, end + 1);
    return line;
}

bool ChildProgram::finish(int timeoutMs)
{
    // The end of input makes readRequest() return empty, which lets a waiting role finish. After a
    // timeout the child still runs, until kill() or the destructor ends it.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs))
        return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool ChildProgram::crashed(int timeoutMs)
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs))
        return false;
    // An ordinary exit with a nonzero code is not a crash and gives false here.
    return m_process.exitStatus() == QProcess::CrashExit;
}

void ChildProgram::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

} // namespace support
