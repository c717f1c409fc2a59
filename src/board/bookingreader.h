// What the booking rules read of the bookings, whether from `schedule` or from a series' working copy.
#pragma once

#include "clinic/data/records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace board {

// A booking as stored: its start, pair, patient, length and paid flag.
using Booking = clinic::StoredBooking;

class BookingReader
{
public:
    virtual ~BookingReader() = default;
    // Bookings of the patient with the executor and procedure on the day at the slot time.
    virtual int inCell(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const = 0;
    // Bookings of the executor on the day at the slot time, of any procedure and patient.
    virtual int atSlot(int execcode, const QDate &day, const QString &slot) const = 0;
    // Start date-times of the patient's bookings of the procedure, on any day and with any executor.
    virtual QList<QDateTime> starts(int patcode, int proccode) const = 0;
    // The patient's bookings on the day, of any procedure.
    virtual QList<Booking> patientDay(int patcode, const QDate &day) const = 0;
    // Bookings of the procedure on the day, of any executor and patient.
    virtual int procedureDay(int proccode, const QDate &day) const = 0;
};

} // namespace board
