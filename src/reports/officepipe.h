// The named pipe the program and the office meet on, as a socket of the current user: where the office's
// runtime puts it, the name this run uses, and a connection to it that is made only to a peer of this user.
#pragma once

#include <QString>

namespace reports {

// The socket path of a named pipe of the current user, as the office's runtime makes it: in the shared
// temporary folder, its name carrying the user's number and the pipe's name.
QString officePipePath(const QString &pipeName);

// The pipe name of this run: the user's number and a token drawn once per program start, so that no other user
// can take the name before our office does by knowing it in advance.
QString runPipeName();

// The outcome of connecting to the office's pipe.
struct OfficePipe
{
    int socket = -1; // connected to a process of this user; the caller owns it
    bool foreign = false; // the path is another user's or another user listens on it: nothing may go through
    QString reason; // why there is no connection, in the user's language; empty when connected
};

// Connects to the pipe without sending anything. A path that is not a socket of this user (another user's
// socket, file or link) is refused before any connection; after connecting, a listener of another user is
// refused and the connection closed. No socket at all, or nobody listening, is an office that is not running.
OfficePipe connectOfficePipe(const QString &pipeName);

} // namespace reports
