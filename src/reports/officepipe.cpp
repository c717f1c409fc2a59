// Checks of the office's pipe made before anything is sent: the path's owner with lstat, the listener's user with
// SO_PEERCRED on the connection itself, so that a socket swapped between the two is caught as well.
#include "reports/officepipe.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace reports {

namespace {

// The text of strerror comes in the encoding of the locale, hence fromLocal8Bit. The error number
// is a parameter, so a caller can save errno first and pass it after other calls.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString refusedPrefix(const QString &pipeName)
{
    return QStringLiteral("Канал LibreOffice Calc %1 занят другим пользователем: ").arg(pipeName);
}

// A refusal: `socket` stays -1 and `foreign` tells the caller that this is not just an office that
// has yet to start.
OfficePipe foreign(const QString &reason)
{
    OfficePipe pipe;
    pipe.foreign = true;
    pipe.reason = reason;
    return pipe;
}

// `foreign` stays false here, so the caller may go on to start the office or try again.
OfficePipe notRunning(const QString &reason)
{
    OfficePipe pipe;
    pipe.reason = reason;
    return pipe;
}

} // namespace

// For user 1000 and the pipe name abc this gives /tmp/OSL_PIPE_1000_abc.
QString officePipePath(const QString &pipeName)
{
    // The runtime's own choice: the shared temporary folder where it may write there, else the one kept
    // across restarts.
    const char *dir = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
    return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(QLatin1String(dir)).arg(::geteuid()).arg(pipeName);
}

QString runPipeName()
{
    // Drawn on the first call and kept by the static, so every later call gives the same name. The
    // token is padded to 16 hexadecimal digits: 0xab becomes 00000000000000ab.
    static const QString name = QStringLiteral("virando_calc_%1_%2")
                                    .arg(::geteuid())
                                    .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return name;
}

OfficePipe connectOfficePipe(const QString &pipeName)
{
    const QString path = officePipePath(pipeName);
    const QByteArray local = path.toLocal8Bit();
    struct stat seen = {};
    // lstat does not follow a link, so a link is judged by its own owner, not by that of its
    // target.
    if (::lstat(local.constData(), &seen) != 0)
        return notRunning(QStringLiteral("нет сокета %1 (%2)").arg(path, systemError(errno)));
    // The owner comes before the type: another user's plain file is a refusal, while one of our
    // own is merely no socket.
    if (seen.st_uid != ::geteuid()) {
        return foreign(refusedPrefix(pipeName)
            + QStringLiteral("%1 принадлежит пользователю с uid %2, через него ничего не передаётся.")
                  .arg(path)
                  .arg(seen.st_uid));
    }
    if (!S_ISSOCK(seen.st_mode))
        return notRunning(QStringLiteral("%1 — не сокет").arg(path));

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // With >= one byte is left for the closing zero, which the zeroed `address` already holds; a
    // path that just fills sun_path is turned down, not cut short.
    if (size_t(local.size()) >= sizeof address.sun_path)
        return notRunning(QStringLiteral("путь %1 слишком длинен для сокета").arg(path));
    std::memcpy(address.sun_path, local.constData(), size_t(local.size()));
    // SOCK_CLOEXEC keeps the descriptor out of programs started later by exec.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return notRunning(QStringLiteral("сокет не создаётся (%1)").arg(systemError(errno)));
    int connected = -1;
    do {
        connected = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(socket);
        return notRunning(QStringLiteral("%1 не отвечает (%2)").arg(path, systemError(error)));
    }
    // The listener's user as the kernel saw it, on this very connection.
    ucred peer {};
    socklen_t size = sizeof peer;
    // A listener whose user can't be learned counts as foreign, not as absent. A short answer is
    // refused too, since `peer` would be only partly filled.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        const int error = errno;
        ::close(socket);
        return foreign(refusedPrefix(pipeName)
            + QStringLiteral("не узнать, чей процесс слушает %1 (%2), через него ничего не передаётся.")
                  .arg(path, systemError(error)));
    }
    // Root gets no exception: a listener with uid 0 is refused unless the program itself runs as
    // root.
    if (peer.uid != ::geteuid()) {
        ::close(socket);
        return foreign(refusedPrefix(pipeName)
            + QStringLiteral("%1 слушает процесс %2 пользователя с uid %3, через него ничего не передаётся.")
                  .arg(path)
                  .arg(peer.pid)
                  .arg(peer.uid));
    }
    OfficePipe pipe;
    pipe.socket = socket;
    return pipe;
}

} // namespace reports
