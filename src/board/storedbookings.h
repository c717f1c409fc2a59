// The bookings as `schedule` stores them now, read through the clinic's queries.
#pragma once

#include "board/bookingreader.h"
#include "clinic/data/clinicdata.h"

namespace board {

// Serves the BookingReader questions from a ClinicData of its own, so that each answer comes from
// stored rows.
class StoredBookings : public BookingReader
{
public:
    explicit StoredBookings(const clinic::ClinicData &data) : m_queries(data) { }

    int inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const override;
    int atSlot(int execcode, const QDate &day, const QString &slot) const override;
    QList<QDateTime> starts(int patcode, int proccode) const override;
    QList<Booking> patientDay(int patcode, const QDate &day) const override;
    int procedureDay(int proccode, const QDate &day) const override;

private:
    // Held by value, yet it carries only a pointer to its session: the session must outlive this
    // object, the ClinicData passed in need not.
    clinic::ClinicData m_queries;
};

} // namespace board
