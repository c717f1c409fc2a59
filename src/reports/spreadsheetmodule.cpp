// Loading of the spreadsheet module with QLibrary. A loaded module stays loaded to the end of the run: the
// application's runtime libraries it brings do not take well to being unloaded.
#include "reports/spreadsheetmodule.h"

#include "reports/officeruntime.h"
#include "reports/spreadsheet.h"
#include "store/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

namespace reports {

namespace {

// Finds the driver module by walking the search directories, loads it through QLibrary and asks
// its entry function for a new driver. Loaded libraries are kept in a table by absolute path, so
// later calls skip the loading and only make another driver. Each way to fail, from a missing file
// to a factory returning null, throws its own message.
QString moduleFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("%1.dll").arg(QLatin1String(spreadsheetModuleName));
#else
    return QStringLiteral("lib%1.so").arg(QLatin1String(spreadsheetModuleName));
#endif
}

// Loaded modules by file, kept for the whole run.
QHash<QString, QLibrary *> &loaded()
{
    // The libraries are never deleted; the drivers' code lives in them, so it stays mapped while a
    // driver exists.
    static QHash<QString, QLibrary *> modules;
    return modules;
}

} // namespace

QStringList SpreadsheetModule::searchDirs(const SpreadsheetSettings &settings)
{
    if (!settings.moduleDirs.isEmpty())
        return settings.moduleDirs;
    // Only beside the program: where the package installs the module, and where the build puts it for the
    // program, the tests and the benchmarks. An installed program loads no code from a folder of the build.
    if (QCoreApplication::instance())
        return {QCoreApplication::applicationDirPath()};
    return {};
}

std::unique_ptr<SpreadsheetDriver> SpreadsheetModule::createDriver(const SpreadsheetSettings &settings)
{
    const QStringList dirs = searchDirs(settings);
    QString file;
    for (const QString &dir : dirs) {
        const QString candidate = QDir(dir).filePath(moduleFileName());
        if (QFileInfo::exists(candidate)) {
            file = QFileInfo(candidate).absoluteFilePath();
            break;
        }
    }
    const QString statement = QStringLiteral("load %1").arg(moduleFileName());
    if (file.isEmpty()) {
        throw store::Error(SpreadsheetUnavailable,
            QStringLiteral("Нет модуля связи с табличным процессором LibreOffice Calc: файл %1 не "
                           "найден (искали в: %2).")
                .arg(moduleFileName(), dirs.join(QStringLiteral(", "))),
            statement);
    }

    QLibrary *library = loaded().value(file);
    if (!library) {
        OfficeRuntime::load();
        auto fresh = std::make_unique<QLibrary>(file);
        if (!fresh->load()) {
            throw store::Error(SpreadsheetUnavailable,
                QStringLiteral("Табличный процессор LibreOffice Calc не установлен: модуль %1 не "
                               "загружается (%2).")
                    .arg(file, fresh->errorString()),
                statement);
        }
        library = fresh.release();
        loaded().insert(file, library);
    }
    auto factory = reinterpret_cast<SpreadsheetDriverFactory>(library->resolve(spreadsheetDriverEntry));
    if (!factory) {
        throw store::Error(SpreadsheetUnavailable,
            QStringLiteral("Модуль %1 не годится: в нём нет функции %2.")
                .arg(file, QLatin1String(spreadsheetDriverEntry)),
            statement);
    }
    std::unique_ptr<SpreadsheetDriver> driver(factory());
    if (!driver)
        throw store::Error(SpreadsheetUnavailable,
            QStringLiteral("Модуль %1 не создал связь с LibreOffice Calc.").arg(file), statement);
    return driver;
}

} // namespace reports
