// The clinic's typed queries where their rows tie on what they are ordered by: names in the binary order of the
// stored text, then the order in which the rows were stored; a row reached through a pair listed twice comes once.
#include "clinic/data/clinicdata.h"
#include "clinicfixture.h"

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

} // namespace
