// Restoring a removed booking: the same guest, pair, day and time booked again as a click on its cell would
// book it, through the booking rules, with their questions and refusals.
#pragma once

#include "clinic/data/records.h"

namespace store {
class DataSession;
}

namespace board {

// Books `removed` again in the session: the rules of a click ("add") are checked first, each question asked
// and each refusal shown as for a click; the booking is stored in one transaction that decides every rule
// again on what is stored under its write lock. The row's length and paid flag are decided as for a click.
// True when the booking was stored.
bool restoreBooking(store::DataSession &session, const clinic::StoredBooking &removed);

} // namespace board
