// The office's UNO runtime libraries, loaded from the office's own program directory before the spreadsheet
// module, so that the module needs no run path into that directory.
#pragma once

#include <QString>
#include <QStringList>

namespace reports {

class OfficeRuntime
{
public:
    // The office's program directory the runtime is loaded from (where the office package installs it).
    static QString programDir();

    // The runtime libraries the module links, as files of programDir(), in the order they are loaded.
    static QStringList libraries();

    // Loads every library of libraries() that is there, once per run, and keeps them loaded to the end of the
    // run. A library that is missing or does not load is left to the module's own load to report.
    static void load();
};

} // namespace reports
