/*
 * Builds a writer's name from USER, or LOGNAME when USER is empty, and the host name, as in
 * anna@desk1.
 */
#include "store/workstation.h"

#include <QSysInfo>

namespace store {

QString loginName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME", QStringLiteral("user"));
    return user;
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

QString workstationName()
{
    return loginName() + QLatin1Char('@') + hostName();
}

} // namespace store
