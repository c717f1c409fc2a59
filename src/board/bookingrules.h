// The booking rules: whether a booking or a removal on the board may go ahead, telling the user what stands
// against it.
#pragma once

#include "clinic/timerules.h"
#include "store/queries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace board {

class BookingReader;

class BookingRules
{
public:
    // db: the connection whose stored tables are read; copy: the series' working copy `schedule1`,
    // which "ctrl_add" reads instead of `schedule`.
    explicit BookingRules(QSqlDatabase db, const BookingReader *copy = nullptr);
    ~BookingRules();

    void setWorkingCopy(const BookingReader *copy) { m_copy = copy; }

    bool checking(const QString &action, int patcode, int execcode, int proccode, const QDate &day, const QString &slot,
        int length) const;

    // The capacity rule again, on the bookings stored now; run it inside the booking's commit transaction.
    // The slot has filled since the check when it is at the procedure's capacity with more bookings than the
    // user agreed to book beyond it (`agreed`; -1 when the user was not asked): the stored count, else none.
    std::optional<int> filledSince(int execcode, int proccode, const QDate &day, const QString &slot, int agreed) const;
    // The count at the slot on which the user, asked by the last "add", agreed to book beyond the capacity;
    // -1 when the last check did not ask.
    int agreedBeyondCapacity() const { return m_agreed; }
    // The capacity question of "add", asked again: true on OK.
    bool confirmBeyondCapacity() const;
    // The capacity refusal of a series day.
    void refuseFullDay() const;

    // Reads shared with the cell actions.
    struct Prescription
    {
        QString frequency;
        int proccount = 0;
    };
    std::optional<Prescription> prescription(int patcode, int proccode) const; // the first row found
    bool slotExists(int execcode, int proccode, const QDate &day, const QString &slot) const;
    // The length of the slot in the version in force on the day; 0 when the slot is not in it.
    int lengthInForce(int execcode, int proccode, const QDate &day, const QString &slot) const;
    // The pair's timetable rows, every version, in stored order within each. Read once and kept until
    // forgetTimetable(), which the board calls at every click, so that a timetable changed while the board is
    // open counts at the next click and a click reads it once.
    QList<clinic::TimetableRow> timetable(int execcode, int proccode) const;
    void forgetTimetable();
    // The length of the first row stored at that time, of any version; 0 when there is none.
    int anyLength(int execcode, int proccode, const QString &slot) const;
    int peoples(int proccode) const;
    int nomoney(int proccode) const;
    const BookingReader &stored() const;

private:
    bool add(int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const;
    bool seriesDay(int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const;
    bool overlaps(const BookingReader &bookings, int patcode, const QDate &day, const QString &slot, int length) const;
    const QList<store::TimetableEntry> &entries(int execcode, int proccode) const;

    struct CachedTimetable
    {
        int execcode = 0;
        int proccode = 0;
        QList<store::TimetableEntry> rows;
    };
    store::Queries m_queries;
    mutable std::optional<CachedTimetable> m_timetable;
    const BookingReader *m_copy;
    const BookingReader *m_stored;
    mutable int m_agreed = -1;
};

} // namespace board
