// Who runs the program, as the journal of changes names a writer on an engine that has no logins of its own:
// the operating system's login and the machine's host name.
#pragma once

#include <QString>

namespace store {

QString loginName(); // the operating system's login; "user" when the environment names none
QString hostName();
QString workstationName(); // "login@host"

} // namespace store
