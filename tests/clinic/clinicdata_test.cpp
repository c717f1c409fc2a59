// The clinic's typed queries where their rows tie on what they are ordered by: names in the binary order of the
// stored text, then the order in which the rows were stored; a row reached through a pair listed twice comes once.
#include "clinic/data/clinicdata.h"
#include "clinicfixture.h"
#include "support/engines.h"

#include <functional>

namespace {

const QDate Day(2012, 3, 5);

TEST_F(ClinicTest, CellBookingsComeByNameInBinaryOrderThenAsStored)
{
    const int exec = executor("Петрова"), proc = procedure("Массаж", 0);
    pair(exec, proc);
    const int second = patient("Иванов", support::VoucherBegin, support::VoucherEnd, "второй");
    const int first = patient("Иванов", support::VoucherBegin, support::VoucherEnd, "первый");
    const int yo = patient("Ёлкин", support::VoucherBegin, support::VoucherEnd, "ё");
    const int a = patient("Абрамов", support::VoucherBegin, support::VoucherEnd, "а");
    for (const int pat : {first, a, second, yo})
        book(Day, "09:00", proc, exec, pat);
    store::DataSession session(*db);
    QStringList seen;
    for (const clinic::CellBooking &b : clinic::ClinicData(session).cellBookings(exec, proc, Day, "09:00"))
        seen << b.name + "/" + b.passtype.trimmed();
    // Ё sorts before А by code point, as the board has always shown it.
    EXPECT_EQ(seen, (QStringList {"Ёлкин/ё", "Абрамов/а", "Иванов/первый", "Иванов/второй"}));
}

TEST_F(ClinicTest, TimetableRowsComeOnceInTheOrderTheyWereStored)
{
    const int exec = executor("Петрова"), proc = procedure("Массаж", 0), other = procedure("Душ", 0);
    pair(exec, proc);
    pair(exec, proc); // the pair listed twice
    pair(exec, other);
    for (const char *time : {"11:00", "09:00", "10:00"})
        slot(exec, proc, time, 30, Day);
    slot(exec, other, "08:00", 30, Day.addDays(1));
    store::DataSession session(*db);
    const clinic::ClinicData data(session);
    struct Case
    {
        const char *name;
        std::function<QStringList()> read;
        QStringList expected;
    };
    const Case cases[] = {
        {"the board's timetables, the pair asked twice",
            [&] {
                QStringList out;
                for (const clinic::TimetableEntry &e : data.timetables({{exec, proc}, {exec, proc}}))
                    out << e.begintime;
                return out;
            },
            {"11:00", "09:00", "10:00"}},
        {"the executor's sheet",
            [&] {
                QStringList out;
                for (const clinic::ExecutorTimetableRow &r : data.executorTimetables(exec))
                    out << r.procedure + " " + r.begintime;
                return out;
            },
            {"Массаж 11:00", "Массаж 09:00", "Массаж 10:00", "Душ 08:00"}},
        {"the timetables form's saved rows",
            [&] {
                QStringList out;
                for (const clinic::TimetableRow &r : data.savedTimetable(exec, proc))
                    out << r.begintime;
                return out;
            },
            {"11:00", "09:00", "10:00"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.read(), c.expected) << c.name;
}

TEST_F(ClinicTest, APrescriptionReadIsTheFirstStored)
{
    const int pat = patient("Иванов"), proc = procedure("Массаж");
    prescribe(pat, proc, 7, "ежедневно");
    prescribe(pat, proc, 3, "через день");
    store::DataSession session(*db);
    const std::optional<clinic::PrescriptionTerms> rx = clinic::ClinicData(session).prescription(pat, proc);
    ASSERT_TRUE(rx.has_value());
    EXPECT_EQ(rx->frequency.trimmed(), "ежедневно");
    EXPECT_EQ(rx->proccount, 7);
}

// The booking rules' one read, on every engine: the guest's bookings on any day, the executor's other guests at
// the slot time on the action's days only, the procedure's day counts only when it has a free quota, the first
// prescription stored, and the pair's timetable by version, then as stored.
class BookingContextRead : public ClinicTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    BookingContextRead() : ClinicTest(GetParam()) { }
};

TEST_P(BookingContextRead, HoldsWhatTheRulesReadAndNothingElse)
{
    const int exec = executor("Петрова"), other = executor("Орлова");
    const int proc = procedure("Массаж", 2, 1), bath = procedure("Ванна", 0);
    slot(exec, proc, "10:00", 40, Day);
    slot(exec, proc, "09:00", 30, Day);
    slot(exec, proc, "09:00", 20, Day.addDays(-7));
    slot(exec, bath, "09:00", 30, Day); // another pair
    const int pat = patient("Иванов"), neighbour = patient("Сидоров");
    prescribe(pat, proc, 7, "через день");
    prescribe(pat, proc, 3, "каждый день");
    book(Day.addDays(-20), "12:00", bath, other, pat, 15, true); // the guest's own: any day, any pair
    book(Day, "09:00", proc, exec, pat);
    book(Day, "09:00", bath, exec, neighbour); // the executor at the slot time, another procedure
    book(Day.addDays(1), "09:00", proc, exec, neighbour); // the last day of the action
    book(Day.addDays(2), "09:00", proc, exec, neighbour); // after it
    book(Day, "10:00", proc, exec, neighbour); // another time
    book(Day, "09:00", proc, other, neighbour); // another executor
    store::DataSession session(*db);
    const clinic::ClinicData data(session);
    const clinic::BookingContext c = data.bookingContext(pat, exec, proc, Day, Day.addDays(1), "09:00");

    ASSERT_TRUE(c.voucher.has_value());
    EXPECT_EQ(c.voucher->name, "Иванов");
    EXPECT_EQ(c.voucher->end, support::VoucherEnd);
    ASSERT_TRUE(c.procedure.has_value());
    EXPECT_EQ(c.procedure->peoples, 2);
    EXPECT_EQ(c.procedure->nomoney, 1);
    ASSERT_TRUE(c.prescription.has_value());
    EXPECT_EQ(c.prescription->frequency.trimmed(), "через день");
    EXPECT_EQ(c.prescription->proccount, 7);
    QStringList timetable;
    for (const clinic::TimetableEntry &e : c.timetable)
        timetable << e.fromdate.toString("dd") + " " + e.begintime + " " + QString::number(e.length);
    EXPECT_EQ(timetable, (QStringList {"27 09:00 20", "05 10:00 40", "05 09:00 30"}));
    QStringList bookings;
    for (const clinic::StoredBooking &b : c.bookings)
        bookings << QStringLiteral("%1 %2/%3 %4 %5%6")
                        .arg(b.dt.toString("dd HH:mm"))
                        .arg(b.execcode)
                        .arg(b.proccode)
                        .arg(b.patcode)
                        .arg(b.length)
                        .arg(b.money ? " paid" : "");
    bookings.sort();
    EXPECT_EQ(bookings,
        (QStringList {QStringLiteral("05 09:00 %1/%2 %3 30").arg(exec).arg(proc).arg(pat),
            QStringLiteral("05 09:00 %1/%2 %3 30").arg(exec).arg(bath).arg(neighbour),
            QStringLiteral("06 09:00 %1/%2 %3 30").arg(exec).arg(proc).arg(neighbour),
            QStringLiteral("14 12:00 %1/%2 %3 15 paid").arg(other).arg(bath).arg(pat)}));
    // Every booking of the procedure on the action's days, whoever gives it and at any time.
    EXPECT_EQ(c.procedureDays, (QMap<QDate, int> {{Day, 3}, {Day.addDays(1), 1}}));

    // Without a free quota the counts are not read; a guest no longer stored has no voucher.
    run("UPDATE procedures SET nomoney = -1 WHERE code = ?", {proc});
    EXPECT_TRUE(data.bookingContext(pat, exec, proc, Day, Day.addDays(1), "09:00").procedureDays.isEmpty());
    run("DELETE FROM patients WHERE code = ?", {pat});
    const clinic::BookingContext gone = data.bookingContext(pat, exec, proc, Day, Day, "09:00");
    EXPECT_FALSE(gone.voucher.has_value());
    EXPECT_EQ(gone.bookings.size(), 3) << "the guest's bookings stay until they are removed";
}

INSTANTIATE_TEST_SUITE_P(Clinic, BookingContextRead, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
