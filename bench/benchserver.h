// A PostgreSQL server of the benchmark's own, and a proxy that delays what passes through it: the server made
// in a temporary folder (initdb), reached through a Unix socket in that folder and through TCP on loopback,
// stopped and removed when the run ends. Run as root, the server runs as the `postgres` user, which it insists on.
#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace benchsupport {

class BenchServer
{
public:
    BenchServer() = default;
    ~BenchServer(); // stops the server and removes its folder
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;

    // Makes and starts the server with one empty database; false with failure() set when it could not.
    bool start();
    const QString &failure() const { return m_failure; }

    // The database through the Unix socket, or through TCP on 127.0.0.1 at `port` (the server's own port, or a
    // proxy's in front of it).
    QString socketConninfo() const;
    QString tcpConninfo(int port) const;
    int port() const { return m_port; }

    void stop();

private:
    QString m_folder;
    int m_port = 0;
    bool m_running = false;
    QString m_failure;
};

// Forwards TCP connections from a port of its own on 127.0.0.1 to a target port there, every chunk read held
// `delayUs` microseconds before it is written on, in both directions: a network's latency on loopback.
class DelayingProxy
{
public:
    DelayingProxy(int targetPort, int delayUs);
    ~DelayingProxy(); // closes every connection and joins its threads
    DelayingProxy(const DelayingProxy &) = delete;
    DelayingProxy &operator=(const DelayingProxy &) = delete;

    // The port to connect to; 0 when the proxy could not listen.
    int port() const { return m_port; }

private:
    void accepting();
    void forwarding(int client, int server);

    int m_target;
    int m_delayUs;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_acceptor;
    std::vector<std::thread> m_pipes;
};

} // namespace benchsupport
