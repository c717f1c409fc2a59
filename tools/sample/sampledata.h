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

    static SampleSize small() { return {}; }
    // 100 pairs, 31 days, about 10 slots a day, 200 000 stored bookings.
    static SampleSize large() { return {60, 40, 100, 10, 6000, 200000, 31, 31, 30}; }
};

struct SampleData
{
    // Fills an empty database whose nine tables are defined; `first` is the first day of the working period.
    // The same seed gives the same resort.
    static void fill(store::Database &db, const SampleSize &size, const QDate &first, unsigned seed = 1);
};

} // namespace sample
