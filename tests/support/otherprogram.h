// Another program on the database file: the sqlite3 shell in a process of its own, as a backup tool or a
// database browser on another workstation would be. It holds whatever its statements take until it ends.
#pragma once

#include <QProcess>
#include <QString>

namespace support {

class OtherProgram
{
public:
    explicit OtherProgram(const QString &file);
    ~OtherProgram(); // ends the shell, giving up what it holds
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // Runs the statements (and shell commands such as ".shell sleep 3") and waits until the shell has
    // done them; false when it did not within the time.
    bool run(const QString &statements, int timeoutMs = 10000);
    // Hands the statements over without waiting: the shell goes on with them by itself.
    void send(const QString &statements);
    // Ends the shell once it has done what it was given; false when it did not end in time.
    bool finish(int timeoutMs = 10000);

private:
    QProcess m_shell;
    int m_marks = 0;
};

// Whether the tests may rely on file permissions: root passes over them. When this process is root, the
// current test runs again in a child process in a user namespace of its own (`unshare --user`), where
// root's rights no longer reach the files, and its outcome is this test's.
enum class Permissions
{
    Apply, // permissions hold here: go on with the test
    CheckedInChild, // the child ran the test; its result has been reported
    Unavailable, // root, and no user namespace can be made here
};
Permissions permissionsApply();

// Returns from the test unless permissions apply here (see permissionsApply()); skips it where they cannot.
#define VIRANDO_ONLY_WHERE_PERMISSIONS_APPLY()                                                                         \
    switch (::support::permissionsApply()) {                                                                           \
    case ::support::Permissions::Apply:                                                                                \
        break;                                                                                                         \
    case ::support::Permissions::CheckedInChild:                                                                       \
        return;                                                                                                        \
    case ::support::Permissions::Unavailable:                                                                          \
        GTEST_SKIP() << "running as root without user namespaces: permissions cannot be shown";                        \
    }

// Overwrites part of the page in the middle of the file, as a failing disk would, and returns the first
// problem that the sqlite3 shell's quick integrity check then reports.
QString damageMiddlePage(const QString &file);
// The SHA-256 of the file's bytes.
QByteArray fileDigest(const QString &file);

} // namespace support
