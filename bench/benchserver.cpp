/*
 * Gives a benchmark run a private PostgreSQL server and, when asked, a slow link in front of it.
 * start() goes in a fixed order: folder, initdb, configuration, server start, database. A step
 * that fails sets m_failure and returns, and what was made until then stays until stop(), which
 * the destructor calls too. The connection strings are built from the folder and port that start()
 * has set. The proxy runs one accepting thread and one more for each connection, all of them
 * watching m_stop, which its destructor sets before it joins them.
 */
#include "benchserver.h"

#include "store/postgres/pgconnection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchsupport {
namespace {

const char *const kBinaries = "/usr/lib/postgresql/15/bin/";
const QString kUser = QStringLiteral("virando_bench");
const QString kDatabase = QStringLiteral("virando");

// Runs one of the server's programs without a shell (as `postgres` when we are root), its output into `log`.
bool runServerProgram(const char *program, const QStringList &arguments, const QString &log)
{
    std::vector<QByteArray> words;
    if (::geteuid() == 0)
        words = {"runuser", "-u", "postgres", "--"};
    words.push_back(QByteArray(kBinaries) + program);
    for (const QString &a : arguments)
        words.push_back(a.toLocal8Bit());
    // These pointers lead into the byte arrays of `words`, so `words` must not change or go away
    // until the child has been started. execvp needs the closing null.
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // Converted before fork(): between fork() and exec the child of a process with threads may
    // only make async-signal-safe calls, and allocating memory is not one of them.
    const QByteArray logPath = log.toLocal8Bit();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        const int in = ::open("/dev/null", O_RDONLY);
        // 127 is the shell's code for a command that could not be run; the parent sees it as any
        // other non-zero exit and returns false.
        if (out < 0 || in < 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait while the child still runs, so EINTR waits again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, which lets the kernel choose a free one at bind(); getsockname() then
    // reads the choice back. The result stays 0 if a call fails, and start() checks for that.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

QString logged(const QString &path)
{
    // A log that cannot be opened gives an empty string, so the failure message then ends after
    // its colon.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

} // namespace

BenchServer::~BenchServer()
{
    stop();
}

bool BenchServer::start()
{
    if (!QFile::exists(QString::fromLatin1(kBinaries) + QStringLiteral("initdb"))) {
        m_failure = QStringLiteral("PostgreSQL 15 is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    // On disk, not in memory: the large sample makes a server of more than a gigabyte. A short path: the
    // socket's name must fit a Unix socket address.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/vbench-XXXXXX";
    // mkdtemp() replaces the X's in place, so `pattern` holds the real path afterwards. The folder
    // is open to its owner only, which is why a root run must hand it to `postgres` below.
    if (!::mkdtemp(pattern.data())) {
        m_failure = QStringLiteral("no temporary folder for the server");
        return false;
    }
    // Set before anything else can fail, because stop() finds the folder to remove through this
    // member.
    m_folder = QString::fromLocal8Bit(pattern);
    if (::geteuid() == 0) {
        const passwd *user = ::getpwnam("postgres");
        if (!user || ::chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0) {
            m_failure = QStringLiteral("running as root, yet no `postgres` user to own %1").arg(m_folder);
            return false;
        }
    }
    const QString data = m_folder + QStringLiteral("/data");
    // The server writes its own log as its own user; the programs' output goes to files of ours.
    const QString log = m_folder + QStringLiteral("/server.log");
    const QString made = m_folder + QStringLiteral("/initdb.log");
    // The name given here becomes the cluster's superuser, the role that later creates the
    // database and that both connection strings use.
    if (!runServerProgram("initdb",
            {QStringLiteral("--no-sync"), QStringLiteral("--auth=trust"), QStringLiteral("--username=") + kUser,
                QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--pgdata=") + data},
            made)) {
        m_failure = QStringLiteral("initdb failed: ") + logged(made);
        return false;
    }
    m_port = freePort();
    // Loopback only, for the proxy; commits flushed as SQLite's WAL does (durable at the next checkpoint, never
    // torn); room in memory for the large sample's hot pages.
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    // Appended, not rewritten: PostgreSQL takes the last value given for a setting, so these lines
    // win over those initdb wrote.
    if (m_port == 0 || !conf.open(QIODevice::Append | QIODevice::Text)) {
        m_failure = QStringLiteral("no port or no postgresql.conf for the server");
        return false;
    }
    conf.write(QStringLiteral("\nlisten_addresses = '127.0.0.1'\nport = %1\nunix_socket_directories = '%2'\n"
                              "synchronous_commit = off\nshared_buffers = 256MB\nmax_wal_size = 1GB\n")
                   .arg(m_port)
                   .arg(m_folder)
                   .toUtf8());
    // Closing flushes Qt's buffer; the server must find the whole text when it starts.
    conf.close();
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_failure = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    hba.write("local all all trust\nhost all all 127.0.0.1/32 trust\n");
    hba.close();
    // With -w pg_ctl returns once the server accepts connections, so the connection below needs no
    // retry loop.
    if (!runServerProgram("pg_ctl",
            {QStringLiteral("start"), QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("-D"), data,
                QStringLiteral("-l"), log},
            m_folder + QStringLiteral("/pg_ctl.log"))) {
        m_failure = QStringLiteral("pg_ctl start failed: ") + logged(log);
        m_running = true; // a server half started is stopped too
        return false;
    }
    m_running = true;
    // Connects to the `postgres` database that initdb made, as the benchmark's own does not exist
    // yet.
    store::pg::Connection admin;
    store::pg::Status s
        = admin.open(QStringLiteral("host='%1' port=%2 user=%3 dbname=postgres").arg(m_folder).arg(m_port).arg(kUser),
            QStringLiteral("bench@server"));
    // Runs only on an open connection, so `s` keeps the first failure for the message below.
    if (s)
        s = admin.command(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(kDatabase));
    if (!s) {
        m_failure = QStringLiteral("no database on the server: ") + s.message;
        return false;
    }
    return true;
}

QString BenchServer::socketConninfo() const
{
    // For libpq a host that begins with a slash is the socket's folder, and the port is part of
    // the socket's file name, so both are needed here too.
    return QStringLiteral("host='%1' port=%2 user=%3 dbname=%4").arg(m_folder).arg(m_port).arg(kUser, kDatabase);
}

QString BenchServer::tcpConninfo(int port) const
{
    return QStringLiteral("host=127.0.0.1 port=%1 user=%2 dbname=%3 sslmode=disable").arg(port).arg(kUser, kDatabase);
}

void BenchServer::stop()
{
    // The server goes down before its files do. The fast mode disconnects clients still there
    // instead of waiting for them to leave.
    if (m_running)
        runServerProgram("pg_ctl",
            {QStringLiteral("stop"), QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-D"), m_folder + QStringLiteral("/data")},
            QStringLiteral("/dev/null"));
    m_running = false;
    // An empty path would mean the current directory to QDir, and its contents would be deleted.
    // The check and the clear() below also let the destructor call stop() again after an explicit
    // call.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
}

// ---- the proxy ----

DelayingProxy::DelayingProxy(int targetPort, int delayUs) : m_target(targetPort), m_delayUs(delayUs)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // On failure m_port stays 0 and no thread starts; the destructor copes with both.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return;
    m_port = ntohs(a.sin_port);
    // Started last, since the thread reads m_listener at once.
    m_acceptor = std::thread([this] { accepting(); });
}

DelayingProxy::~DelayingProxy()
{
    // The order matters: only the acceptor adds to m_pipes, so once it is joined the vector can be
    // walked without a lock. The listener is closed after that, as the acceptor polls it until it
    // ends.
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread &t : m_pipes)
        t.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

void DelayingProxy::accepting()
{
    while (!m_stop) {
        pollfd p {m_listener, POLLIN, 0};
        // The 50 ms limit lets the loop look at m_stop again when nobody connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(m_target));
        // When the target refuses, the client just sees its connection closed, and the proxy goes
        // on accepting.
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        m_pipes.emplace_back([this, client, server] { forwarding(client, server); });
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side and the moment they may be written to the other. The delay is the same
// for every chunk, so the front of a queue is always the next one due.
struct Chunk
{
    Clock::time_point due;
    QByteArray bytes;
};

} // namespace

// One thread per connection: reads both sides as bytes come, writes each chunk on once its delay has passed.
void DelayingProxy::forwarding(int client, int server)
{
    // Without this Nagle's algorithm could hold back small writes and add a wait of its own to the
    // delay.
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // What is read from ends[side] goes into queued[side] and is written to ends[1 - side].
    const int ends[2] = {client, server};
    std::deque<Chunk> queued[2]; // [0]: from the client, to the server; [1]: back
    bool open = true;
    char buffer[65536];
    while (open && !m_stop) {
        const Clock::time_point now = Clock::now();
        for (int side = 0; side < 2; ++side)
            while (!queued[side].empty() && queued[side].front().due <= now) {
                const QByteArray &b = queued[side].front().bytes;
                qsizetype sent = 0;
                while (sent < b.size()) {
                    // send() may take only part of the chunk, hence the loop. MSG_NOSIGNAL turns a
                    // write to a closed connection into an error, where SIGPIPE would end the
                    // whole benchmark.
                    const ssize_t n
                        = ::send(ends[1 - side], b.constData() + sent, size_t(b.size() - sent), MSG_NOSIGNAL);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    sent += n;
                }
                queued[side].pop_front();
            }
        // Sleep until bytes come or the next chunk is due, to the microsecond.
        Clock::duration wait = std::chrono::milliseconds(50);
        for (const auto &q : queued)
            if (!q.empty())
                wait = std::min(wait, q.front().due - now);
        // With a delay of 2000 us and a chunk read 500 us before `now`, the wait is 1500 us, or
        // 1500000 ns. A chunk that fell due during the sends gives a negative wait, cut to 0. The
        // 50 ms ceiling keeps the nanoseconds below a full second, so the seconds field can stay
        // 0.
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
        timespec timeout {0, long(std::max<long long>(us, 0)) * 1000};
        // revents starts at 0, so after an interrupted ppoll() neither side is read.
        pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::ppoll(p, 2, &timeout, nullptr) < 0 && errno != EINTR)
            break;
        for (int side = 0; side < 2 && open; ++side) {
            // A hang-up or an error is read as well: recv() then reports it, after any bytes still
            // waiting.
            if (!(p[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(ends[side], buffer, sizeof buffer, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            // Timed from the read, not from `now`, which was taken before the sleep: after 40 ms
            // of waiting a 2 ms delay counted from `now` would already be over. The bytes are
            // copied because `buffer` is reused.
            queued[side].push_back({Clock::now() + std::chrono::microseconds(m_delayUs), QByteArray(buffer, n)});
        }
    }
    ::close(client);
    ::close(server);
}

} // namespace benchsupport
