// A realistic resort for trying the program and for measuring it: executors, procedures, timetables in two
// versions, patients with prescriptions, doctors and bookings.
#pragma once

#include <QDate>

namespace store {
class Database;
}

namespace sample {

struct SampleSize
{
    int executors = 24;
    int procedures = 18;
    int pairs = 40; // executor-procedure pairs, each with its timetable
    int slotsPerDay = 8; // begin times of a version
    int patients = 300;
    int bookings = 3000; // spread over the days from `first` - daysBefore to `first` + days - 1
    int days = 31;
    int daysBefore = 14;
    int doctors = 8;
    // Older history before those days: its years, and the bookings spread over them by guests of their own.
    // The working period's rows do not depend on it: the same seed gives the same period with or without it.
    int historyYears = 0;
    int historyBookings = 0;

    static SampleSize small() { return {}; }
    // 100 pairs, 31 days, about 10 slots a day, 200 000 stored bookings.
    static SampleSize large() { return {60, 40, 100, 10, 6000, 200000, 31, 31, 30}; }
    // The first day of the history: the earliest day that holds a booking.
    QDate firstDay(const QDate &first) const { return first.addDays(-daysBefore).addYears(-historyYears); }
    // As many over the history as `perPeriod` over the days of the period and the days before it.
    int atPeriodRate(int perPeriod) const;
    int historyPatients() const { return atPeriodRate(patients); }
};

struct SampleData
{
    // Fills an empty database whose nine tables are defined; `first` is the first day of the working period.
    // The same seed gives the same resort.
    static void fill(store::Database &db, const SampleSize &size, const QDate &first, unsigned seed = 1);
};

} // namespace sample
