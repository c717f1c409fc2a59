// A process that takes the office's pipe before our office does, as another local user would: it listens on the
// socket path and counts every connection made to it and every byte sent through it. As root it plays another
// user, by switching to the user "nobody" before it makes the socket or only before it listens.
#pragma once

#include "support/childprogram.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace impostor {

// How the impostor makes its socket.
enum class Kind
{
    SameUser, // as the test's own user, in a process of its own
    OtherUser, // as "nobody": the socket file and the listener are another user's
    OtherUserListensOnOurFile, // the file made as the test's user, the listener "nobody"
};

inline const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::SameUser:
        return "same";
    case Kind::OtherUser:
        return "other";
    case Kind::OtherUserListensOnOurFile:
        return "otherlistener";
    }
    return "";
}

inline uid_t nobody()
{
    const passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uid_t(65534);
}

inline bool becomeNobody()
{
    const passwd *entry = ::getpwnam("nobody");
    const gid_t group = entry ? entry->pw_gid : gid_t(65534);
    return ::setgid(group) == 0 && ::setuid(nobody()) == 0;
}

// The child's side: arguments are the socket path and the kind's name. Answers "ready <pid>" once it listens,
// then "<connections> <bytes>" to every "count".
inline int role(const QStringList &arguments)
{
    const QByteArray path = QFile::encodeName(arguments.value(0));
    const QString kind = arguments.value(1);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return 2;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (kind == QLatin1String(kindName(Kind::OtherUser)) && !becomeNobody()) {
        support::answer(QStringLiteral("cannot become nobody"));
        return 1;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const auto bound
        = [&] { return ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0; };
    bool made = listener >= 0 && bound();
    if (!made && errno == EADDRINUSE) {
        // A socket left by a process that is gone answers no connection: it is removed and made again.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            && errno == ECONNREFUSED)
            made = ::unlink(path.constData()) == 0 && bound();
        ::close(probe);
    }
    if (!made) {
        support::answer(QStringLiteral("cannot bind: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    if (kind == QLatin1String(kindName(Kind::OtherUserListensOnOurFile)) && !becomeNobody()) {
        support::answer(QStringLiteral("cannot become nobody"));
        return 1;
    }
    if (::listen(listener, 16) != 0)
        return 1;

    std::mutex lock;
    int connections = 0;
    qint64 bytes = 0;
    // Takes every connection waiting, reads what came with it and closes it, so that a caller that did connect
    // fails at once instead of waiting on us.
    const auto drain = [&] {
        const std::lock_guard<std::mutex> held(lock);
        for (int c; (c = ::accept(listener, nullptr, nullptr)) >= 0;) {
            ++connections;
            char buffer[4096];
            for (ssize_t got; (got = ::recv(c, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                bytes += got;
            ::close(c);
        }
    };
    std::thread([&] {
        pollfd waiting {listener, POLLIN, 0};
        while (::poll(&waiting, 1, -1) >= 0)
            drain();
    }).detach();
    support::answer(QStringLiteral("ready %1").arg(::getpid()));
    for (QString request = support::readRequest(); !request.isEmpty(); request = support::readRequest()) {
        drain();
        const std::lock_guard<std::mutex> held(lock);
        support::answer(QStringLiteral("%1 %2").arg(connections).arg(bytes));
    }
    // The thread still waits on the socket: the process ends without unwinding it.
    ::_exit(0);
}

// The test's side: the impostor runs from construction and its socket file goes with it.
class Impostor
{
public:
    Impostor(const QString &path, Kind kind) : m_path(path), m_child(QStringLiteral("impostor"), {path, kindName(kind)})
    {
        const QString ready = m_child.next();
        EXPECT_TRUE(ready.startsWith(QLatin1String("ready "))) << ready.toStdString();
        m_pid = ready.mid(6).toLongLong();
    }
    ~Impostor() { ::unlink(QFile::encodeName(m_path).constData()); }
    Impostor(const Impostor &) = delete;
    Impostor &operator=(const Impostor &) = delete;

    qint64 pid() const { return m_pid; }

    // Connections made to it and bytes sent to it so far.
    std::pair<int, qint64> counts()
    {
        m_child.send(QStringLiteral("count"));
        const QStringList answer = m_child.next().split(QLatin1Char(' '));
        return {answer.value(0, QStringLiteral("-1")).toInt(), answer.value(1, QStringLiteral("-1")).toLongLong()};
    }

private:
    QString m_path;
    support::ChildProgram m_child;
    qint64 m_pid = 0;
};

} // namespace impostor
