// Test entry point: every test runs inside one QApplication on the offscreen platform; a binary started to play
// a role of its own plays it instead.
#include "support/childprogram.h"
#include "support/modeltesters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

int main(int argc, char **argv)
{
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
