// The isgraph rule: the pairs whose key occurs among no timetable row's key.
#include "clinic/isgraph.h"

#include "clinic/data/clinicdata.h"

namespace clinic {

bool computeIsgraph(store::DataSession &session)
{
    return ClinicData(session).everyPairHasTimetable();
}

} // namespace clinic
