// The report template's fixed place.
#include "reports/templatepath.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

TEST(TemplatePath, IsTupXltInTheProgramsOwnDirectory)
{
#ifdef Q_OS_WIN
    EXPECT_EQ(reports::templatePath(), QStringLiteral("c:\\virando\\tup.xlt"));
#else
    EXPECT_EQ(reports::templatePath(), QDir(QCoreApplication::applicationDirPath()).filePath("tup.xlt"));
    // The build puts the shipped template there, as the installation does beside the program.
    EXPECT_TRUE(QFileInfo(reports::templatePath()).isFile()) << reports::templatePath().toStdString();
#endif
}

} // namespace
