// The test binary itself as another program on the database: a test starts its own binary in a process of its
// own to play a named role (another workstation running the program's own code) and talks to it line by line.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace support {

// What a role does in the child process: it reads requests from standard input and answers on standard
// output, one line each, and returns the process's exit code.
using Role = std::function<int(const QStringList &arguments)>;

// Makes a role known to the binary it is compiled into; declared at namespace scope in a test file.
struct RoleRegistration
{
    RoleRegistration(const char *name, Role role);
};

// Called by the tests' main: the role that this process was started to play; -1 when it plays none.
int runRequestedRole(const QStringList &arguments);

// Reads one request line in a role; empty once the test has closed the channel.
QString readRequest();
// Answers one line in a role.
void answer(const QString &line);

class ChildProgram
{
public:
    ChildProgram(const QString &role, const QStringList &arguments);
    ~ChildProgram(); // ends the child, whatever it was doing
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    void send(const QString &line);
    // The child's next line; empty when none came within the time (the test has failed then).
    QString next(int timeoutMs = 20000);
    // Closes the child's input and waits for its end; true when it ended with exit code 0.
    bool finish(int timeoutMs = 20000);
    // Closes the child's input and waits for its end; true when a signal ended it (it killed itself).
    bool crashed(int timeoutMs = 20000);
    // Kills the child at once, as a power cut or the task manager would, and waits for its end.
    void kill();

private:
    QProcess m_process;
    QByteArray m_pending;
};

} // namespace support
