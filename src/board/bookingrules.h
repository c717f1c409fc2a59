// The booking rules: whether a booking or a removal on the board may go ahead, telling the user what stands
// against it.
#pragma once

#include "clinic/data/clinicdata.h"
#include "clinic/timerules.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace board {

class BookingReader;

class BookingRules
{
public:
    // data: the stored tables are read through its session; copy: the series' working copy `schedule1`,
    // which "ctrl_add" reads instead of `schedule`.
    explicit BookingRules(const clinic::ClinicData &data, const BookingReader *copy = nullptr);
    ~BookingRules();

    void setWorkingCopy(const BookingReader *copy) { m_copy = copy; }

    bool checking(const QString &action, int patcode, int execcode, int proccode, const QDate &day, const QString &slot,
        int length) const;

    // The refusal of a booking for a guest no longer stored: the voucher rule's text without its question.
    static const QString GuestGone;

    // What the user agreed to for a single booking, asked by "add" or after an earlier try of its commit; the
    // commit does not ask it again.
    struct Agreed
    {
        int beyondCapacity = -1; // the count at the slot on which the user agreed; -1 when not asked
        bool pastVoucher = false;
    };
    // What the last "add" that passed had the user agree to.
    Agreed agreed() const { return m_agreed; }

    // The rules that decided a booking on stored data, decided again on the rows stored now: run them inside
    // the booking's commit transaction. They show nothing: a refusal, or a question the user has not yet
    // answered, is returned, to be settled once the transaction is given up. `scheduleUnchanged`: nobody
    // has written `schedule` since the rules read it, so that what they decided on its rows still holds.
    struct Recheck
    {
        enum Kind
        {
            Pass,
            Refusal,
            BeyondCapacity, // the capacity question
            PastVoucher, // the voucher question
        };
        Kind kind = Pass;
        QString text; // the refusal's text
        int atSlot = 0; // BeyondCapacity: the count stored at the slot
    };
    Recheck recheckBooking(int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length,
        const Agreed &agreed, bool scheduleUnchanged = false) const;
    // Each day of a series, in order, judged together with the series' own earlier days.
    Recheck recheckSeries(int patcode, int execcode, int proccode, const QString &slot, int length,
        const QList<QDate> &days, bool scheduleUnchanged = false) const;
    // Shows what a re-check found: a refusal (false), or its question (true on OK, which `agreed` then
    // records for the next try).
    bool settle(const Recheck &found, Agreed *agreed = nullptr) const;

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
    // What a series day is refused for, its terms given; none when it may be booked.
    struct SeriesTerms
    {
        int capacity = 0;
        clinic::Frequency rule = clinic::Frequency::Other;
        QList<clinic::TimetableRow> timetable;
    };
    std::optional<QString> seriesRefusal(const BookingReader &bookings, const SeriesTerms &terms, int patcode,
        int execcode, int proccode, const QDate &day, const QString &slot, int length) const;
    // The pair's timetable as stored now, kept for the rest of the click.
    QList<clinic::TimetableRow> freshTimetable(int execcode, int proccode) const;
    bool confirmBeyondCapacity() const;
    bool overlaps(const BookingReader &bookings, int patcode, const QDate &day, const QString &slot, int length) const;
    const QList<clinic::TimetableEntry> &entries(int execcode, int proccode) const;

    struct CachedTimetable
    {
        int execcode = 0;
        int proccode = 0;
        QList<clinic::TimetableEntry> rows;
    };
    clinic::ClinicData m_queries;
    mutable std::optional<CachedTimetable> m_timetable;
    const BookingReader *m_copy;
    const BookingReader *m_stored;
    mutable Agreed m_agreed;
};

} // namespace board
