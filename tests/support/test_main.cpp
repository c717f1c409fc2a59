// Test entry point: every test runs inside one QApplication on the offscreen platform; a binary started to play
// a role of its own plays it instead.
#include "support/childprogram.h"
#include "support/modeltesters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>

namespace {

// What the binary was handed beyond its standard streams (the lock of a script that runs the tests, say) is
// not passed on to the programs it starts: a database server of the tests that outlives a killed binary would
// hold it for as long as it runs.
void keepInheritedFilesToItself()
{
    DIR *open = ::opendir("/proc/self/fd");
    if (!open)
        return;
    while (const dirent *entry = ::readdir(open)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != ::dirfd(open))
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    ::closedir(open);
}

} // namespace

int main(int argc, char **argv)
{
    keepInheritedFilesToItself();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = QDir::tempPath() + QStringLiteral("/virando-test-runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    support::testEveryModelFromNowOn();
    // Started by a test to play another program on its database: no tests here.
    if (const int code = support::runRequestedRole(QCoreApplication::arguments().mid(1)); code >= 0)
        return code;
    return RUN_ALL_TESTS();
}
