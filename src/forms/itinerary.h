// The guest's itinerary: the heading of the resort, the guest and the voucher, then the guest's bookings from
// a day on, grouped by day.
#pragma once

#include "framework/printsheet.h"

#include <QDate>
#include <QString>

namespace store {
class DataSession;
}

namespace forms {

// The first line of `heading.txt` beside the database file, so that each resort prints its own name;
// "Медицинский отдел" when there is none.
QString resortHeading(const QString &databasePath);

framework::Sheet itinerarySheet(store::DataSession &session, int patcode, const QDate &today);

} // namespace forms
