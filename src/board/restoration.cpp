// Restoring a removed booking through the booking rules, in a commit that decides them again.
#include "board/restoration.h"

#include "board/bookingface.h"
#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"
#include "framework/prompter.h"
#include "store/cursor.h"
#include "store/datasession.h"

namespace board {

namespace {

// The guest's bookings alone, under an alias of the restoration's own.
store::Cursor &guestBookings(store::DataSession &session, int patcode)
{
    const QString alias = QStringLiteral("restoredschedule");
    if (session.isOpen(alias))
        session.close(alias);
    store::Cursor &c = session.open(
        clinic::table::schedule, store::StoredRange {QStringLiteral("schedule_patient_dt"), {patcode}, {}, {}}, alias);
    c.setBuffering(store::Buffering::OptimisticTable);
    return c;
}

} // namespace

bool restoreBooking(store::DataSession &session, const clinic::StoredBooking &removed)
{
    const clinic::ClinicData data(session);
    const QDate day = removed.dt.date();
    const QString slot = clinic::slotTimeOf(removed.dt);
    const auto read
        = [&] { return data.bookingContext(removed.patcode, removed.execcode, removed.proccode, day, day, slot); };
    clinic::BookingContext context = read();
    const CellAction action {Action::Add, removed.patcode, removed.execcode, removed.proccode, day, slot,
        anyLength(context.timetable, slot)};
    const std::optional<Checked> checked = check(action, std::move(context), read);
    if (!checked)
        return false;
    Agreed agreed = checked->agreed;
    store::Cursor &schedule = guestBookings(session, removed.patcode);
    // What was checked may have changed on another workstation since: the rules are decided again under the
    // commit's write lock; a question that raises there is asked outside it, and the commit tried again on OK.
    for (;;) {
        Decision found;
        store::Transaction transaction(session);
        store::Result result = transaction.result();
        if (result) {
            found = decide(action, read(), agreed, Moment::Commit);
            if (found.kind != Decision::Book) {
                transaction.rollback();
                if (found.kind == Decision::Refuse) {
                    showRefusal(found.text);
                    return false;
                }
                if (!askQuestion(found))
                    return false;
                agreed = found.agreedWith(agreed);
                continue;
            }
            for (const Booking &b : found.rows)
                schedule.appendRow({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
            result = schedule.commit(store::Overwrite::No);
        }
        if (result)
            result = transaction.end();
        if (result)
            return true;
        transaction.rollback();
        schedule.revert();
        framework::prompter().ask(QStringLiteral("Неудача"), QString(), framework::Buttons::Ok);
        return false;
    }
}

} // namespace board
