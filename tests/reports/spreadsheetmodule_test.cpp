// Where the program looks for its spreadsheet module and how the module loads: beside the program only, as the
// package installs it, and with the office's runtime taken from the office's own program directory, since the
// module carries no run path into it.
#include "reports/officeruntime.h"
#include "reports/spreadsheetmodule.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <link.h>

namespace {

using reports::OfficeRuntime;
using reports::SpreadsheetModule;
using reports::SpreadsheetSettings;

// The shared objects loaded in this process, by the path the dynamic loader opened each by (a link stays a
// link here, unlike in the kernel's list of mapped files).
QStringList loadedObjects()
{
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<QStringList *>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
            return 0;
        },
        &names);
    return names;
}

TEST(SpreadsheetModule, IsLookedForBesideTheProgramOnly)
{
    EXPECT_EQ(SpreadsheetModule::searchDirs(SpreadsheetSettings()).join(QLatin1Char('|')).toStdString(),
        QCoreApplication::applicationDirPath().toStdString());
}

TEST(SpreadsheetModule, GivenDirectoriesReplaceTheProgramsOwn)
{
    SpreadsheetSettings settings;
    settings.moduleDirs = {QStringLiteral("/nonexistent/a"), QStringLiteral("/nonexistent/b")};
    EXPECT_EQ(SpreadsheetModule::searchDirs(settings).join(QLatin1Char('|')).toStdString(),
        settings.moduleDirs.join(QLatin1Char('|')).toStdString());
}

TEST(SpreadsheetModule, LoadsWithTheOfficeRuntimeFromTheOfficesProgramDirectory)
{
#ifndef VIRANDO_CALC_MODULE_BUILT
    GTEST_SKIP() << "the spreadsheet module is not built here (no LibreOffice SDK)";
#else
    const QString module = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libvirando_calc.so"));
    ASSERT_TRUE(QFileInfo::exists(module)) << "the build puts the module beside the tests";

    std::unique_ptr<reports::SpreadsheetDriver> driver;
    try {
        driver = SpreadsheetModule::createDriver(SpreadsheetSettings());
    } catch (const store::Error &e) {
        FAIL() << e.message().toStdString();
    }
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->startedProcess(), 0);

    // Each runtime library is loaded from the office's directory, none through the system's links to it.
    const QStringList loaded = loadedObjects();
    ASSERT_FALSE(OfficeRuntime::libraries().isEmpty());
    for (const QString &library : OfficeRuntime::libraries()) {
        EXPECT_TRUE(loaded.contains(library)) << library.toStdString();
        const QString name = QFileInfo(library).fileName();
        for (const QString &file : loaded) {
            if (QFileInfo(file).fileName() == name) {
                EXPECT_EQ(file, library);
            }
        }
    }
    EXPECT_TRUE(loaded.contains(QFileInfo(module).absoluteFilePath()));
#endif
}

} // namespace
