// The report template's place.
#include "reports/templatepath.h"

#include <QCoreApplication>
#include <QDir>

namespace reports {

// Gives the report's template an absolute path that does not depend on the current directory.
QString templatePath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\virando\\tup.xlt");
#else
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tup.xlt"));
#endif
}

} // namespace reports
