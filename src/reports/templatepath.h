// The fixed place of the monthly report's spreadsheet template.
#pragma once

#include <QString>

namespace reports {

// "c:\virando\tup.xlt" on Windows; elsewhere tup.xlt in the program's own directory, where it is installed.
QString templatePath();

} // namespace reports
