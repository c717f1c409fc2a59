// The sqlite3 shell as another program on the file, and the run of a test without root's rights.
#include "support/otherprogram.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace support {

OtherProgram::OtherProgram(const QString &file)
{
    // Errors join the ordinary output, so the single stream read by run() also carries the shell's
    // complaints.
    m_shell.setProcessChannelMode(QProcess::MergedChannels);
    m_shell.start(QStringLiteral("sqlite3"), {file});
    if (!m_shell.waitForStarted(10000))
        ADD_FAILURE() << "the sqlite3 shell did not start";
}

OtherProgram::~OtherProgram()
{
    if (m_shell.state() == QProcess::NotRunning)
        return;
    m_shell.kill();
    // Waits for the process to be gone, since its locks on the file last until then.
    m_shell.waitForFinished(10000);
}

void OtherProgram::send(const QString &statements)
{
    // The newline ends the line, not the statement: SQL passed here needs its own semicolon, or
    // the shell takes whatever comes next as its continuation.
    m_shell.write(statements.toUtf8() + '\n');
    // Written now: the caller may block without an event loop that would write it later.
    m_shell.waitForBytesWritten(10000);
}

bool OtherProgram::run(const QString &statements, int timeoutMs)
{
    // A new mark for each call, mark-1, then mark-2, keeps late output of a call that timed out
    // from being taken for the end of this one. Reaching the mark shows that the shell got past
    // the statements, not that they succeeded.
    const QByteArray mark = "mark-" + QByteArray::number(++m_marks);
    send(statements + QStringLiteral("\nSELECT '%1';").arg(QString::fromLatin1(mark)));
    QByteArray seen;
    while (!seen.contains(mark)) {
        if (!m_shell.waitForReadyRead(timeoutMs))
            return false;
        seen += m_shell.readAll();
    }
    return true;
}

bool OtherProgram::finish(int timeoutMs)
{
    // Queued behind the earlier statements, so the shell ends only after working through them.
    send(QStringLiteral(".quit"));
    m_shell.closeWriteChannel();
    return m_shell.waitForFinished(timeoutMs);
}

Permissions permissionsApply()
{
    // A file without write permission tells whether this process is held to permissions.
    {
        QTemporaryDir probe;
        QFile file(probe.filePath(QStringLiteral("probe")));
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
            // Root can open the file for appending even so; a process held to permissions is
            // refused.
            file.setPermissions(QFileDevice::ReadOwner);
            const bool refused = !file.open(QIODevice::Append);
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (refused)
                return Permissions::Apply;
        }
    }
    // Set only while a test is running, so this must be called from within one. Suite and name
    // together select just that test in the child.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QLatin1String(test->name());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child comes through this same method; with its writes refused it gets Apply and runs the
    // test body, so no further child is started.
    child.start(QStringLiteral("unshare"),
        {QStringLiteral("--user"), QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000))
        return Permissions::Unavailable;
    const QByteArray output = child.readAll();
    // Checked before the exit code, so that a namespace that cannot be made is not reported as a
    // failure of the test.
    if (output.contains("unshare failed") || output.contains("unshare:"))
        return Permissions::Unavailable;
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: a skipped test also ends with it, but does not count as
    // passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return Permissions::CheckedInChild;
}

QString damageMiddlePage(const QString &file)
{
    {
        // The inner block closes the file, which writes the bytes out before the shell opens it.
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite)) {
            ADD_FAILURE() << "cannot open " << file.toStdString();
            return {};
        }
        const qint64 pages = f.size() / 4096;
        EXPECT_GT(pages, 10) << "too small a file to damage a page inside it";
        // Counts in pages of 4096 bytes. With 21 pages the offset is 4096 * 10 + 300 = 41260, and
        // the 1200 bytes end at 42460, inside the same page.
        f.seek(4096 * (pages / 2) + 300);
        f.write(QByteArray(1200, '\x7f'));
    }
    QProcess check;
    check.start(QStringLiteral("sqlite3"), {file, QStringLiteral("PRAGMA quick_check(1)")});
    EXPECT_TRUE(check.waitForFinished(10000));
    // The findings, without the line naming the schema that heads them.
    QStringList lines = QString::fromUtf8(check.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("*** in database main ***")); });
    const QString problem = lines.join(QLatin1Char(' ')).trimmed();
    // A sound database answers "ok", which would mean the overwritten bytes went unnoticed.
    EXPECT_NE(problem, QStringLiteral("ok")) << "the damage was not seen";
    EXPECT_FALSE(problem.isEmpty());
    return problem;
}

QByteArray fileDigest(const QString &file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    // Covers the contents alone: a file rewritten with the same bytes keeps its digest.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace support
