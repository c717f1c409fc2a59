// The booking rules' one read on a database server: the same rows as on the file, in SQL the server accepts.
#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "store/cursor.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

namespace {

// 5 March 2012 is a Monday. The expected strings print only the day of the month, so "27" and "14"
// below are days of February.
const QDate Day(2012, 3, 5);

QDateTime at(const QDate &day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

// No file database is opened here: the expected rows are written out as literals. Each table also
// holds rows that the read must leave out.
TEST(ClinicDataOnAServer, ABookingsContextReadsWhatItReadsFromTheFile)
{
    support::PgServer &server = support::PgServer::shared();
    ASSERT_TRUE(server.running()) << server.failure().toStdString();
    QString why;
    // An empty name means the database could not be made; the reason is then in why.
    const QString database = server.freshDatabase(&why);
    ASSERT_FALSE(database.isEmpty()) << why.toStdString();
    store::ServerOpening opening;
    opening.conninfo = server.conninfo(database);
    opening.makeSchema = true;
    std::unique_ptr<store::Database> db = store::openServerDatabase(opening);
    clinic::defineTables(*db);

    // Declared after db, so it is destroyed before the database it refers to.
    store::DataSession session(*db);
    // The lambda shares its name with the namespace, but lookup before :: ignores variables, so
    // store::Cursor still resolves. It returns nothing because ASSERT_TRUE needs a void function.
    const auto store = [&](const QString &table, const QList<QVariantList> &rows) {
        store::Cursor &c = session.open(table);
        c.setBuffering(store::Buffering::OptimisticTable);
        for (const QVariantList &row : rows)
            c.appendRow(row);
        ASSERT_TRUE(c.commit().ok()) << table.toStdString();
    };
    store("executors", {{1, QStringLiteral("Петрова")}, {2, QStringLiteral("Орлова")}});
    store("procedures",
        {{1, QStringLiteral("Массаж"), QStringLiteral("неважно"), 2, 1},
            {2, QStringLiteral("Ванна"), QStringLiteral("неважно"), 0, -1}});
    store("patients",
        {{1, QStringLiteral("Иванов"), at(Day.addDays(-10), 0), at(Day.addDays(10), 23, 59),
             QStringLiteral("коммерческая")},
            {2, QStringLiteral("Сидоров"), at(Day.addDays(-10), 0), at(Day.addDays(10), 23, 59),
                QStringLiteral("коммерческая")}});
    // Two prescriptions for the same patient and procedure: the one stored first is expected back.
    store("patients_procedures", {{1, 1, 7, QStringLiteral("через день")}, {1, 1, 3, QStringLiteral("каждый день")}});
    store("graphics",
        {{1, 1, QStringLiteral("10:00"), 40, Day}, {1, 1, QStringLiteral("09:00"), 30, Day},
            {1, 1, QStringLiteral("09:00"), 20, Day.addDays(-7)}});
    // Of these seven, the read should drop 09:00 with the other executor, 09:00 two days later and
    // the 10:00 booking.
    store("schedule",
        {{at(Day.addDays(-20), 12), 2, 2, 1, 15, true}, {at(Day, 9), 1, 1, 1, 30, false},
            {at(Day, 9), 2, 1, 2, 30, false}, {at(Day.addDays(1), 9), 1, 1, 2, 30, false},
            {at(Day.addDays(2), 9), 1, 1, 2, 30, false}, {at(Day, 10), 1, 1, 2, 30, false},
            {at(Day, 9), 1, 2, 2, 30, false}});

    const clinic::BookingContext c
        = clinic::ClinicData(session).bookingContext(1, 1, 1, Day, Day.addDays(1), QStringLiteral("09:00"));
    ASSERT_TRUE(c.voucher.has_value());
    EXPECT_EQ(c.voucher->end, at(Day.addDays(10), 23, 59));
    ASSERT_TRUE(c.procedure.has_value());
    EXPECT_EQ(c.procedure->nomoney, 1);
    ASSERT_TRUE(c.prescription.has_value());
    EXPECT_EQ(c.prescription->frequency.trimmed(), QStringLiteral("через день"));
    QStringList timetable;
    for (const clinic::TimetableEntry &e : c.timetable)
        timetable << e.fromdate.toString("dd") + " " + e.begintime + " " + QString::number(e.length);
    // Compared unsorted, so order counts: the earlier fromdate first, then 10:00 before 09:00, as
    // they were stored.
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
    // Sorting makes the row order irrelevant. It goes by text, so 14 February lands after 06
    // March.
    bookings.sort();
    // Executor 1's 09:00 bookings on both days, whatever the procedure, plus patient 1's own from
    // twenty days earlier. The booking that fits both conditions appears once.
    EXPECT_EQ(bookings,
        (QStringList {"05 09:00 1/1 1 30", "05 09:00 1/2 2 30", "06 09:00 1/1 2 30", "14 12:00 2/2 1 15 paid"}));
    // Counts procedure 1 over all hours and both executors: 09:00 twice and 10:00 once make 3 on
    // the first day. The third day is outside the range and has no key.
    EXPECT_EQ(c.procedureDays, (QMap<QDate, int> {{Day, 3}, {Day.addDays(1), 1}}));
}

} // namespace
