// The booking rules' one read: every row they look at for an action of the board, in a single statement.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "store/datasession.h"
#include "store/query.h"

#include <algorithm>

namespace clinic {

namespace {

// The rows of the read come in one shape: what each row is, five numbers and four texts. The columns are typed
// in every branch, so that each engine gives the union one type per column.
enum Kind
{
    Voucher = 0,
    Procedure = 1,
    Prescription = 2,
    Timetable = 3,
    Booking = 4,
    ProcedureDay = 5,
};

const QString NoText = QStringLiteral("CAST(NULL AS TEXT)");
const QString NoNumber = QStringLiteral("CAST(NULL AS INTEGER)");

} // namespace

BookingContext ClinicData::bookingContext(
    int patcode, int execcode, int proccode, const QDate &first, const QDate &last, const QString &slot) const
{
    // The guest's bookings by the guest's index; the executor's other guests at the slot time by the executor's
    // index over the days; the procedure's day counts by the procedure's index, only when it has a free quota.
    const QString statement
        = QStringLiteral(
            "SELECT %1, %3, %3, %3, %3, %3, name, begintime, endtime, passtype FROM patients WHERE code = ? "
            "UNION ALL SELECT %2, peoples, nomoney, %3, %3, %3, frequency, %4, %4, %4 FROM procedures WHERE code = ? "
            "UNION ALL SELECT %5, proccount, %6, %3, %3, %3, frequency, %4, %4, %4 FROM patients_procedures "
            "WHERE patcode = ? AND proccode = ? "
            "UNION ALL SELECT %7, %8, length, %3, %3, %3, fromdate, begintime, %4, %4 FROM graphics "
            "WHERE execcode = ? AND proccode = ? "
            "UNION ALL SELECT %9, proccode, execcode, patcode, length, CAST(money AS INTEGER), dt, %4, %4, %4 "
            "FROM schedule WHERE patcode = ? "
            "UNION ALL SELECT %9, proccode, execcode, patcode, length, CAST(money AS INTEGER), dt, %4, %4, %4 "
            "FROM schedule WHERE execcode = ? AND dt >= ? AND dt <= ? AND patcode <> ? AND substr(dt, 12, 5) = ? "
            "UNION ALL SELECT %10, count(*), %3, %3, %3, %3, substr(dt, 1, 10), %4, %4, %4 FROM schedule "
            "WHERE proccode = ? AND dt >= ? AND dt < ? "
            "AND (SELECT nomoney FROM procedures WHERE code = ?) > -1 GROUP BY substr(dt, 1, 10)")
              .arg(QString::number(Voucher), QString::number(Procedure), NoNumber, NoText,
                  QString::number(Prescription), store::storedOrder(QStringLiteral("patients_procedures")),
                  QString::number(Timetable), store::storedOrder(QStringLiteral("graphics")), QString::number(Booking))
              .arg(QString::number(ProcedureDay));
    const QVariantList params {patcode, proccode, patcode, proccode, execcode, proccode, patcode, execcode,
        stored::at(first, slot, 0), stored::at(last, slot, 59), patcode, slot, proccode, stored::day(first),
        stored::day(last.addDays(1)), proccode};
    store::Query q(session(), statement, params);
    BookingContext out;
    std::optional<qint64> prescriptionOrder;
    while (q.next()) {
        switch (q.value(0).toInt()) {
        case Voucher:
            out.voucher = PatientVoucher {stored::trimmedRight(q.value(6).toString()), stored::momentOf(q.value(7)),
                stored::momentOf(q.value(8)), q.value(9).toString()};
            break;
        case Procedure: {
            ProcedureTerms t;
            t.frequency = q.value(6).toString();
            t.peoples = q.value(1).toInt();
            if (!q.value(2).isNull())
                t.nomoney = q.value(2).toInt();
            out.procedure = t;
            break;
        }
        case Prescription:
            // The first one stored, as when it is read alone.
            if (!prescriptionOrder || q.value(2).toLongLong() < *prescriptionOrder) {
                prescriptionOrder = q.value(2).toLongLong();
                out.prescription = PrescriptionTerms {q.value(6).toString(), q.value(1).toInt()};
            }
            break;
        case Timetable: {
            TimetableEntry e;
            e.order = q.value(1).toLongLong();
            e.execcode = execcode;
            e.proccode = proccode;
            e.length = q.value(2).toInt();
            e.fromdate = stored::dayOf(q.value(6));
            e.begintime = q.value(7).toString();
            out.timetable.append(e);
            break;
        }
        case Booking: {
            StoredBooking b;
            b.proccode = q.value(1).toInt();
            b.execcode = q.value(2).toInt();
            b.patcode = q.value(3).toInt();
            b.length = q.value(4).toInt();
            b.money = q.value(5).toInt() != 0;
            b.dt = stored::momentOf(q.value(6));
            out.bookings.append(b);
            break;
        }
        case ProcedureDay:
            out.procedureDays.insert(stored::dayOf(q.value(6)), q.value(1).toInt());
            break;
        }
    }
    std::sort(out.timetable.begin(), out.timetable.end(), [](const TimetableEntry &a, const TimetableEntry &b) {
        return a.fromdate != b.fromdate ? a.fromdate < b.fromdate : a.order < b.order;
    });
    return out;
}

} // namespace clinic
