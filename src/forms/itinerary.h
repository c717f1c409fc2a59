// The guest's itinerary: the heading of the resort, the guest and the voucher, then the guest's bookings from
// a day on, grouped by day.
#pragma once

#include "framework/printsheet.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace store {
class DataSession;
}

namespace forms {

// The first line of `heading.txt` beside the database file, so that each resort prints its own name;
// "Медицинский отдел" when there is none.
QString resortHeading(const QString &databasePath);

// A booking's paid flag as a window shows it, the booking found by its start, procedure and executor.
struct ShownPaidFlag
{
    QDateTime start;
    int proccode = 0;
    int execcode = 0;
    bool paid = false;
};

// The guest's itinerary from `today` on, as stored; a flag in `shown` stands for the stored flag of its booking,
// so that a sheet printed from a window with ticks not saved yet prints what the window shows.
framework::Sheet itinerarySheet(
    store::DataSession &session, int patcode, const QDate &today, const QList<ShownPaidFlag> &shown = {});

} // namespace forms
