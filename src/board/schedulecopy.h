// The working copy `schedule1` of a series booking: the stored bookings the rules read, plus the series' own.
#pragma once

#include "board/bookingreader.h"

#include <QString>
#include <QVector>

#include <optional>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace board {

class ScheduleCopy : public BookingReader
{
public:
    // Copies the patient's bookings and the executor's bookings from `first` to `last` into `schedule1`,
    // which are every row that the rules of a series from `first` read. A series keeps to one slot time:
    // given it, only the executor's bookings at that time are copied, the only ones its rules count.
    ScheduleCopy(store::DataSession &session, int patcode, int execcode, const QDate &first, const QDate &last,
        const std::optional<QString> &slot = std::nullopt);

    void add(const Booking &booking); // a booking of the series, not yet committed
    int size() const { return int(m_rows.size()); }
    store::Cursor &cursor() const { return *m_cursor; }

    int inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const override;
    int atSlot(int execcode, const QDate &day, const QString &slot) const override;
    QList<QDateTime> starts(int patcode, int proccode) const override;
    QList<Booking> patientDay(int patcode, const QDate &day) const override;
    int procedureDay(int proccode, const QDate &day) const override;

private:
    store::Cursor *m_cursor;
    QVector<Booking> m_rows; // what the cursor holds, read once for the rules' many scans
};

} // namespace board
