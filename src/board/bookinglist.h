// Bookings held in memory, judged as the rules judge `schedule`: the rows read once for many scans.
#pragma once

#include "board/bookingreader.h"

#include <QVector>

namespace board {

class BookingList : public BookingReader
{
public:
    BookingList() = default;
    explicit BookingList(const QList<Booking> &rows);

    void add(const Booking &booking) { m_rows.append(booking); }
    int size() const { return int(m_rows.size()); }
    const QVector<Booking> &rowsHeld() const { return m_rows; }

    int inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const override;
    int atSlot(int execcode, const QDate &day, const QString &slot) const override;
    QList<QDateTime> starts(int patcode, int proccode) const override;
    QList<Booking> patientDay(int patcode, const QDate &day) const override;
    int procedureDay(int proccode, const QDate &day) const override;

private:
    QVector<Booking> m_rows;
};

} // namespace board
