// Whether every executor's procedure has a timetable: the rule behind the board's menu pad.
#pragma once

#include "store/datasession.h"

namespace clinic {

// True when every row of executors_procedures has a graphics row with its pair key, and with no pairs at all.
// Works through a query in the given session and closes what it opened there.
bool computeIsgraph(store::DataSession &session);

} // namespace clinic
