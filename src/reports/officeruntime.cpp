// The module links the office's UNO runtime by its library names. The system's library folder holds links to
// those libraries, but a runtime library reached through such a link looks for its own private libraries beside
// the link and fails; reached in the office's program directory, it finds them there. The dynamic loader takes
// a library already loaded for one of the same name, so loading the runtime from that directory first lets the
// module load with no run path of its own.
#include "reports/officeruntime.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace reports {

QString OfficeRuntime::programDir()
{
#ifdef VIRANDO_OFFICE_PROGRAM_DIR
    return QStringLiteral(VIRANDO_OFFICE_PROGRAM_DIR);
#else
    return QString();
#endif
}

QStringList OfficeRuntime::libraries()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString dir = programDir();
    if (dir.isEmpty())
        return {};
    QStringList files;
    // Each after the ones it needs.
    for (const char *name :
        {"libuno_sal.so.3", "libuno_salhelpergcc3.so.3", "libuno_cppu.so.3", "libuno_cppuhelpergcc3.so.3"})
        files << QDir(dir).filePath(QLatin1String(name));
    return files;
#else
    return {};
#endif
}

void OfficeRuntime::load()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const QString &file : libraries()) {
        if (!QFileInfo::exists(file))
            continue;
        // Never unloaded, like the module that uses it.
        auto *library = new QLibrary(file);
        if (!library->load())
            delete library;
    }
}

} // namespace reports
