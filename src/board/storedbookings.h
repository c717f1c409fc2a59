// The bookings as `schedule` stores them now, read through the session's connection.
#pragma once

#include "board/bookingreader.h"
#include "store/queries.h"

namespace board {

class StoredBookings : public BookingReader
{
public:
    explicit StoredBookings(QSqlDatabase db) : m_queries(std::move(db)) { }

    int inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const override;
    int atSlot(int execcode, const QDate &day, const QString &slot) const override;
    QList<QDateTime> starts(int patcode, int proccode) const override;
    QList<Booking> patientDay(int patcode, const QDate &day) const override;
    int procedureDay(int proccode, const QDate &day) const override;

private:
    store::Queries m_queries;
};

} // namespace board
