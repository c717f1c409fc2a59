// The working copy `schedule1` of a series booking: the stored bookings the rules read, plus the series' own.
#include "board/schedulecopy.h"

#include "clinic/data/clinicdata.h"
#include "store/datasession.h"
#include "store/valuestable.h"

namespace board {

// The constructor fills the inherited list from one query and then lays the same rows out as the
// work table `schedule1` behind a cursor. add() appends to both, so list and cursor keep
// describing the same bookings.
ScheduleCopy::ScheduleCopy(store::DataSession &session, int patcode, int execcode, const QDate &first,
    const QDate &last, const std::optional<QString> &slot)
    : BookingList(clinic::ClinicData(session).seriesBookings(patcode, execcode, first, last, slot))
{
    using store::FieldDef;
    // The order of these fields is the order of the values in each row, both in the loop below and
    // in add(); a change to one needs the other two changed with it.
    const QList<FieldDef> fields {FieldDef::dateTime(QStringLiteral("dt")),
        FieldDef::integer(QStringLiteral("proccode")), FieldDef::integer(QStringLiteral("execcode")),
        FieldDef::integer(QStringLiteral("patcode")), FieldDef::integer(QStringLiteral("length")),
        FieldDef::logical(QStringLiteral("money"))};
    QList<QVariantList> rows;
    rows.reserve(size());
    for (const Booking &b : rowsHeld())
        rows.append({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
    m_cursor = &store::valuesTable(session, QStringLiteral("schedule1"), fields, rows);
    m_cursor->setBuffering(store::Buffering::OptimisticTable);
}

void ScheduleCopy::add(const Booking &b)
{
    // Goes into the work table only; the list has to be told separately, by the next call.
    m_cursor->appendRow({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
    BookingList::add(b);
}

} // namespace board
