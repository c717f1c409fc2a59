// The tests' PostgreSQL server: initdb, pg_ctl start and stop, one database per test.
#include "support/pgserver.h"

#include "store/postgres/pgconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {
namespace {

const QString kBinaries = QStringLiteral("/usr/lib/postgresql/15/bin");
const QString kSuperuser = QStringLiteral("virando_test");

struct Ran
{
    bool ok = false;
    QString output;
};

// Runs one of the server's programs, as the `postgres` user when we are root; its output says why it failed.
Ran runServerProgram(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const QString path = kBinaries + QLatin1Char('/') + program;
    if (::geteuid() == 0)
        process.start(QStringLiteral("runuser"),
            QStringList {QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} + arguments);
    else
        process.start(path, arguments);
    Ran ran;
    if (!process.waitForStarted(10000)) {
        ran.output = process.errorString();
        return ran;
    }
    process.waitForFinished(60000);
    ran.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    ran.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran.ok && ran.output.isEmpty())
        ran.output = process.errorString();
    return ran;
}

// The server stops when the tests end, before the run tears down what it stands on; the object's own end at exit
// stops it when the tests did not end that way.
class StopAtEnd : public ::testing::Environment
{
public:
    void TearDown() override { PgServer::shared().stop(); }
};

} // namespace

PgServer &PgServer::shared()
{
    static PgServer server;
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new StopAtEnd);
        return true;
    }();
    (void)registered;
    return server;
}

PgServer::PgServer()
{
    start();
}

PgServer::~PgServer()
{
    stop();
}

void PgServer::start()
{
    if (!QFile::exists(kBinaries + QStringLiteral("/initdb"))) {
        m_failure = QStringLiteral("PostgreSQL 15 is not installed: no %1/initdb (scripts/install-deps.sh installs it)")
                        .arg(kBinaries);
        return;
    }
    // In memory where the machine has it: the server's files are throwaway, and the tests of many binaries
    // running at once should not fill the disk. A short path: the socket's name must fit the few bytes a Unix
    // socket address allows.
    const QString base
        = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QByteArray pattern = base.toLocal8Bit() + "/vpg-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        m_failure = QStringLiteral("no temporary folder for the server under %1").arg(base);
        return;
    }
    m_folder = QString::fromLocal8Bit(pattern);
    if (::geteuid() == 0) {
        const passwd *user = ::getpwnam("postgres");
        if (!user || ::chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0) {
            m_failure = QStringLiteral("running as root, yet no `postgres` user to own %1").arg(m_folder);
            return;
        }
    }
    const QString data = m_folder + QStringLiteral("/data");
    const Ran made = runServerProgram(QStringLiteral("initdb"),
        {QStringLiteral("--no-sync"), QStringLiteral("--auth=trust"), QStringLiteral("--username=") + kSuperuser,
            QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--wal-segsize=1"),
            QStringLiteral("--pgdata=") + data},
        m_folder);
    if (!made.ok) {
        m_failure = QStringLiteral("initdb failed: ") + made.output;
        return;
    }
    // No TCP at all: the socket in the folder is the only way in. A test server need not survive a crash.
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
        m_failure = QStringLiteral("cannot write %1").arg(conf.fileName());
        return;
    }
    conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\nfsync = off\n"
                              "synchronous_commit = off\nfull_page_writes = off\n"
                              "min_wal_size = 2MB\nmax_wal_size = 32MB\nshared_buffers = 16MB\n")
                   .arg(m_folder)
                   .toUtf8());
    conf.close();
    // One role logs in with a password, as people do on a department's server; everyone else is trusted.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_failure = QStringLiteral("cannot write %1").arg(hba.fileName());
        return;
    }
    hba.write(QStringLiteral("local all %1 scram-sha-256\nlocal all all trust\n").arg(passwordUser()).toUtf8());
    hba.close();
    const Ran started = runServerProgram(QStringLiteral("pg_ctl"),
        {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-D"), data,
            QStringLiteral("-l"), m_folder + QStringLiteral("/server.log")},
        m_folder);
    if (!started.ok) {
        QFile log(m_folder + QStringLiteral("/server.log"));
        const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed() : QString();
        m_failure = QStringLiteral("pg_ctl start failed: %1\n%2").arg(started.output, logged);
        // A server half started goes too.
        runServerProgram(QStringLiteral("pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("-D"), data},
            m_folder);
        return;
    }
    m_running = true;
    watchForTheEnd();
}

// Should the binary end without stopping its server (killed at a timeout, say), a watcher stops the server and
// removes its folder: it waits on a pipe whose only writer is this process, so that the pipe's end is the
// binary's end. The watcher is no child of the binary by then, nor of its process group, so that what kills
// the binary and its children spares it.
void PgServer::watchForTheEnd()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const QByteArray folder = m_folder.toLocal8Bit(); // made by mkdtemp: letters and digits only
    const QByteArray stop = (::geteuid() == 0 ? QByteArray("runuser -u postgres -- ") : QByteArray())
        + kBinaries.toLocal8Bit() + "/pg_ctl stop -s -m immediate -D " + folder + "/data";
    // A job in the background has its standard input taken away: the pipe goes to it as another file.
    QByteArray script
        = "exec 3<&0; (cat <&3 >/dev/null; " + stop + "; rm -rf " + folder + ") </dev/null >/dev/null 2>&1 &";
    QByteArray shell = "/bin/sh", option = "-c";
    char *arguments[] = {shell.data(), option.data(), script.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    // A session of its own: a signal to the binary's process group (a timeout's) spares it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const bool spawned = ::posix_spawn(&pid, shell.constData(), &actions, &attributes, arguments, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (!spawned) {
        ::close(ends[1]);
        return;
    }
    ::waitpid(pid, nullptr, 0); // the shell leaves the watcher behind and ends at once
    m_watch = ends[1];
}

bool PgServer::crash(QString *why)
{
    const Ran stopped = runServerProgram(QStringLiteral("pg_ctl"),
        {QStringLiteral("stop"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-m"),
            QStringLiteral("immediate"), QStringLiteral("-D"), m_folder + QStringLiteral("/data")},
        m_folder);
    if (!stopped.ok && why)
        *why = stopped.output;
    return stopped.ok;
}

bool PgServer::restart(QString *why)
{
    const Ran started = runServerProgram(QStringLiteral("pg_ctl"),
        {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-D"),
            m_folder + QStringLiteral("/data"), QStringLiteral("-l"), m_folder + QStringLiteral("/server.log")},
        m_folder);
    if (!started.ok && why)
        *why = started.output;
    return started.ok;
}

void PgServer::stop()
{
    if (m_running)
        runServerProgram(QStringLiteral("pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("immediate"),
                QStringLiteral("-D"), m_folder + QStringLiteral("/data")},
            m_folder);
    m_running = false;
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    // The watcher finds nothing left to do.
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
}

QString PgServer::passwordUser()
{
    return QStringLiteral("virando_login");
}

QString PgServer::conninfo(const QString &database) const
{
    return QStringLiteral("host='%1' user=%2 dbname=%3").arg(m_folder, kSuperuser, database);
}

QString PgServer::freshDatabase(QString *why)
{
    const QString name = QStringLiteral("test_%1").arg(++m_made);
    store::pg::Connection admin;
    store::pg::Status s = admin.open(conninfo(QStringLiteral("postgres")), QStringLiteral("tests@fixture"));
    if (s)
        s = admin.command(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(name));
    if (!s) {
        if (why)
            *why = QStringLiteral("no database %1 on the test server: %2").arg(name, s.message);
        return {};
    }
    return name;
}

void PgServerTest::SetUp()
{
    PgServer &server = PgServer::shared();
    ASSERT_TRUE(server.running()) << "the test's PostgreSQL server did not start: " << server.failure().toStdString();
    QString why;
    m_database = server.freshDatabase(&why);
    ASSERT_FALSE(m_database.isEmpty()) << why.toStdString();
    m_conninfo = server.conninfo(m_database);
}

} // namespace support
