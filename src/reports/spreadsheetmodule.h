// Finds and loads the module that drives the spreadsheet application, once per run, and makes drivers from it.
#pragma once

#include "reports/spreadsheetdriver.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace reports {

class SpreadsheetModule
{
public:
    // A new driver from the module found in one of the directories (settings' moduleDirs, else beside the
    // program). Throws store::Error naming what is missing when there is none.
    static std::unique_ptr<SpreadsheetDriver> createDriver(const SpreadsheetSettings &settings);

    // The directories looked in, in order.
    static QStringList searchDirs(const SpreadsheetSettings &settings);
};

} // namespace reports
