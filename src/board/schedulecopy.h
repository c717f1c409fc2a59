// The working copy `schedule1` of a series booking: the stored bookings the rules read, plus the series' own.
#pragma once

#include "board/bookinglist.h"

#include <QString>

#include <optional>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace board {

class ScheduleCopy : public BookingList
{
public:
    // Copies the patient's bookings and the executor's bookings from `first` to `last` into `schedule1`,
    // which are every row that the rules of a series from `first` read. A series keeps to one slot time:
    // given it, only the executor's bookings at that time are copied, the only ones its rules count.
    ScheduleCopy(store::DataSession &session, int patcode, int execcode, const QDate &first, const QDate &last,
        const std::optional<QString> &slot = std::nullopt);

    void add(const Booking &booking); // a booking of the series, not yet committed
    store::Cursor &cursor() const { return *m_cursor; }

private:
    store::Cursor *m_cursor;
};

} // namespace board
