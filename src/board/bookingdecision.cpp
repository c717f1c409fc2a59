// The booking rules as one decision, on what is stored as read once for the action.
#include "board/bookingdecision.h"

#include "board/bookinglist.h"

#include <algorithm>

namespace board {

namespace {

// The checks of "add" in their order; the check goes on from the stage of the last question answered.
enum Stage
{
    // The enumerators' numeric order is the order in which add() runs its checks, because it
    // compares stages with >=. A stage put in the wrong place would make a resumed check skip or
    // repeat the wrong steps.
    FromTheStart,
    SlotStage,
    InCellStage,
    SundayStage,
    CapacityStage,
    FrequencyStage,
    CountStage,
    VoucherStage,
    QuotaStage,
    OverlapStage,
};

// Gives the question's own stage, not the one after it: the check that asked runs once more with
// the answer in hand, which lets a single stage ask several times.
Stage stageOf(Question q)
{
    switch (q) {
    case Question::None:
        return FromTheStart;
    case Question::Sunday:
        return SundayStage;
    case Question::Capacity:
        return CapacityStage;
    case Question::Frequency:
        return FrequencyStage;
    case Question::Count:
        return CountStage;
    case Question::PastVoucher:
        return VoucherStage;
    }
    return FromTheStart;
}

Decision refusal(const QString &text)
{
    Decision d;
    d.kind = Decision::Refuse;
    d.text = text;
    return d;
}

// atSlot matters to the capacity question alone: agreedWith() stores it as the occupancy the user
// has accepted.
Decision question(Question q, const QString &text, int atSlot = 0)
{
    Decision d;
    d.kind = Decision::Ask;
    d.question = q;
    d.text = text;
    d.atSlot = atSlot;
    return d;
}

// Each start after the first must fall on the day that follows the one before it under the rule: the breaks.
int frequencyBreaks(clinic::Frequency rule, QList<QDateTime> starts)
{
    // The list is a private copy, sorted because a new start may fall between stored ones. If the
    // rule steps one day at a time, the 1st and 3rd hold one break, and adding the 2nd brings the
    // count to none.
    std::sort(starts.begin(), starts.end());
    int breaks = 0;
    for (int i = 1; i < starts.size(); ++i) {
        if (starts.at(i).date() != clinic::nextDayOfSeries(rule, starts.at(i - 1).date()))
            ++breaks;
    }
    return breaks;
}

// Spans include both ends: a booking ending exactly when the next starts leaves a second between them.
bool overlaps(const BookingReader &bookings, int patcode, const QDate &day, const QString &slot, int length)
{
    const QDateTime start = clinic::dateTimeAt(day, slot);
    // A 30-minute booking at 09:00 spans 09:00:00 to 09:29:59, so one at 09:30 stays clear of it.
    // The widening to qint64 comes before the multiplication, which therefore cannot overflow an
    // int.
    const QDateTime end = start.addSecs(qint64(length) * 60 - 1);
    const auto within
        = [](const QDateTime &t, const QDateTime &from, const QDateTime &to) { return t >= from && t <= to; };
    for (const Booking &b : bookings.patientDay(patcode, day)) {
        const QDateTime bEnd = b.dt.addSecs(qint64(b.length) * 60 - 1);
        // The first two tests find an end of the new span inside the stored one; the third is
        // needed for a stored booking that lies wholly within the new one.
        if (within(start, b.dt, bEnd) || within(end, b.dt, bEnd) || within(b.dt, start, end))
            return true;
    }
    return false;
}

// The procedure's free quota: -1 when every booking is free.
int quotaOf(const clinic::BookingContext &context)
{
    // No procedure, or a procedure without a quota set, gives -1 as well. A quota of 0 is a
    // different thing: every booking is then paid.
    return context.procedure && context.procedure->nomoney ? *context.procedure->nomoney : -1;
}

int capacityOf(const clinic::BookingContext &context)
{
    // 0, also given when there is no procedure, means no limit, and both callers skip the capacity
    // check on it.
    return context.procedure ? context.procedure->peoples : 0;
}

clinic::Frequency ruleOf(const clinic::BookingContext &context)
{
    // Without a prescription the rule is Other, which switches the frequency checks off.
    return context.prescription ? clinic::frequencyOf(context.prescription->frequency) : clinic::Frequency::Other;
}

// The row a booking of the day writes: its length from the version in force, paid once the day's free bookings
// of the procedure, as stored, are used up.
Booking rowOf(const CellAction &a, const QDate &day, const clinic::BookingContext &context,
    const QList<clinic::TimetableRow> &timetable)
{
    const int quota = quotaOf(context);
    Booking b;
    b.dt = clinic::dateTimeAt(day, a.slot);
    b.proccode = a.proccode;
    b.execcode = a.execcode;
    b.patcode = a.patcode;
    // The stored length is looked up again by day and slot rather than taken from the action; it
    // is 0 when no timetable row is in force.
    b.length = clinic::lengthInForce(timetable, day, a.slot).value_or(0);
    // With a quota of 3, a day with 2 stored bookings gives a free row and a day with 3 gives a
    // paid one. A day absent from procedureDays counts as 0.
    b.money = quota != -1 && context.procedureDays.value(day) >= quota;
    return b;
}

Decision add(const CellAction &a, const clinic::BookingContext &context, const BookingReader &bookings,
    const Agreed &agreed, Moment moment)
{
    const bool check = moment == Moment::Check;
    // A check resumes at the question last answered. At any other moment every stage runs again on
    // the context given, and only the answers kept in `agreed` hold the questions back.
    const Stage resume = check ? stageOf(agreed.last) : FromTheStart;
    const auto reached = [resume](Stage stage) { return stage >= resume; };
    // This comes before any stage test, so a resumed check makes it too; the voucher is
    // dereferenced further down.
    if (!context.voucher)
        return refusal(rulestext::GuestGone);
    const QList<clinic::TimetableRow> timetable = timetableRows(context.timetable);
    if (reached(SlotStage) && !clinic::slotExists(timetable, a.day, a.slot))
        return refusal(rulestext::NoSlot);
    if (reached(InCellStage) && bookings.inCell(a.patcode, a.execcode, a.proccode, a.day, a.slot) > 0)
        return refusal(rulestext::InCell);
    if (reached(SundayStage) && clinic::isSunday(a.day) && !agreed.sunday)
        return question(Question::Sunday, rulestext::SundayQuestion);
    if (const int capacity = capacityOf(context); reached(CapacityStage) && capacity != 0) {
        // Agreed at the check, it holds there; the commit asks again when the slot has filled up further.
        const int atSlot = bookings.atSlot(a.execcode, a.day, a.slot);
        // A negative beyondCapacity means nothing was agreed. With a capacity of 4 and a yes given
        // at 4 bookings, the commit passes while the slot holds 4 and asks again at 5.
        const bool agreedTo = agreed.beyondCapacity >= 0 && (check || atSlot <= agreed.beyondCapacity);
        if (atSlot >= capacity && !agreedTo)
            return question(Question::Capacity, rulestext::CapacityQuestion, atSlot);
    }

    const clinic::Frequency rule = ruleOf(context);
    const int n = context.prescription ? context.prescription->proccount : 0;
    const QDateTime start = clinic::dateTimeAt(a.day, a.slot);
    QList<QDateTime> starts;
    if (rule != clinic::Frequency::Other || n != 0)
        starts = bookings.starts(a.patcode, a.proccode);
    if (reached(FrequencyStage) && rule != clinic::Frequency::Other) {
        // Every break asks, one after the other.
        if (frequencyBreaks(rule, starts + QList<QDateTime> {start}) > agreed.frequencyBreaks)
            return question(Question::Frequency, rulestext::FrequencyQuestion);
    }
    // A proccount of 0 sets no limit. With 10 prescribed and 10 stored, it is the eleventh booking
    // that asks.
    if (reached(CountStage) && n != 0 && starts.size() >= n && !agreed.count)
        return question(Question::Count, rulestext::CountQuestion);
    const QDateTime &end = context.voucher->end;
    // A start exactly at the voucher's end passes here without a question, while a series stops
    // before that moment.
    if (reached(VoucherStage) && end.isValid() && start > end && !agreed.pastVoucher)
        return question(Question::PastVoucher, rulestext::PastVoucherQuestion);

    Decision d;
    const int quota = quotaOf(context);
    // Set before the overlap test, so a refusal for overlap carries the note as well.
    d.freeQuotaNote = check && quota > -1 && context.procedureDays.value(a.day) >= quota;
    // Tied to no stage, this runs on every call that gets past the questions, and no answer can
    // override it.
    if (overlaps(bookings, a.patcode, a.day, a.slot, a.length)) {
        d.kind = Decision::Refuse;
        d.text = rulestext::Overlap;
        return d;
    }
    d.rows = {rowOf(a, a.day, context, timetable)};
    return d;
}

// What a day of a series is refused for; empty when it may be booked.
QString seriesRefusal(const CellAction &a, const clinic::BookingContext &context,
    const QList<clinic::TimetableRow> &timetable, const BookingReader &bookings)
{
    // What add() asks about is refused outright here, since a series puts no questions. The
    // prescribed count and the voucher's dates are left to the callers.
    if (clinic::isSunday(a.day))
        return rulestext::Sunday;
    if (!clinic::slotExists(timetable, a.day, a.slot))
        return rulestext::NoSlot;
    if (bookings.inCell(a.patcode, a.execcode, a.proccode, a.day, a.slot) > 0)
        return rulestext::InCell;
    if (const int capacity = capacityOf(context);
        capacity != 0 && bookings.atSlot(a.execcode, a.day, a.slot) >= capacity)
        return rulestext::Capacity;
    if (const clinic::Frequency rule = ruleOf(context); rule != clinic::Frequency::Other) {
        if (frequencyBreaks(rule, bookings.starts(a.patcode, a.proccode) << clinic::dateTimeAt(a.day, a.slot)) > 0)
            return rulestext::Frequency;
    }
    if (overlaps(bookings, a.patcode, a.day, a.slot, a.length))
        return rulestext::Overlap;
    return {};
}

CellAction onDay(CellAction a, const QDate &day)
{
    a.day = day;
    return a;
}

// Judges one day of a series against the stored rows and the days taken before it; a day that may be booked
// joins both the decision's rows and `bookings`. Gives the refusal's text, empty when the day was taken.
QString takeSeriesDay(const CellAction &first, const QDate &day, const clinic::BookingContext &context,
    const QList<clinic::TimetableRow> &timetable, BookingList &bookings, Decision &d)
{
    const CellAction a = onDay(first, day);
    // A refused day leaves both `d` and `bookings` as they were.
    if (QString refused = seriesRefusal(a, context, timetable, bookings); !refused.isEmpty())
        return refused;
    const Booking b = rowOf(a, day, context, timetable);
    d.rows.append(b);
    bookings.add(b);
    return {};
}

} // namespace

Action actionNamed(const QString &name)
{
    if (name == QLatin1String("add"))
        return Action::Add;
    if (name == QLatin1String("ctrl_add"))
        return Action::SeriesDay;
    if (name == QLatin1String("del"))
        return Action::Remove;
    if (name == QLatin1String("ctrl_del"))
        return Action::RemoveSeries;
    return Action::Other;
}

Agreed Decision::agreedWith(Agreed agreed) const
{
    // Remembering the question is what lets the next check resume at its stage instead of at the
    // start.
    agreed.last = question;
    switch (question) {
    case Question::None:
        break;
    case Question::Sunday:
        agreed.sunday = true;
        break;
    case Question::Capacity:
        agreed.beyondCapacity = atSlot;
        break;
    case Question::Frequency:
        ++agreed.frequencyBreaks;
        break;
    case Question::Count:
        agreed.count = true;
        break;
    case Question::PastVoucher:
        agreed.pastVoucher = true;
        break;
    }
    return agreed;
}

int anyLength(const QList<clinic::TimetableEntry> &timetable, const QString &slot)
{
    const clinic::TimetableEntry *first = nullptr;
    for (const clinic::TimetableEntry &e : timetable) {
        // The lowest order wins whatever the entry's fromdate; on equal orders the earlier entry
        // in the list stays.
        if (e.begintime == slot && (!first || e.order < first->order))
            first = &e;
    }
    return first ? first->length : 0;
}

QList<clinic::TimetableRow> timetableRows(const QList<clinic::TimetableEntry> &timetable)
{
    QList<clinic::TimetableRow> rows;
    rows.reserve(timetable.size());
    for (const clinic::TimetableEntry &e : timetable)
        rows.append({e.begintime, e.length, e.fromdate});
    return rows;
}

Decision decide(const CellAction &action, const clinic::BookingContext &context, const BookingReader &bookings,
    const Agreed &agreed, Moment moment)
{
    switch (action.action) {
    case Action::Add:
        return add(action, context, bookings, agreed, moment);
    case Action::SeriesDay: {
        const QString refused = seriesRefusal(action, context, timetableRows(context.timetable), bookings);
        // A day that passes yields an empty decision without rows; the rows of a series come from
        // decideSeries() and recheckSeries().
        return refused.isEmpty() ? Decision {} : refusal(refused);
    }
    case Action::Remove:
    case Action::RemoveSeries:
        // Both removals need the booking to be in the cell acted on; for a series the other days
        // are not looked at here.
        if (bookings.inCell(action.patcode, action.execcode, action.proccode, action.day, action.slot) == 0)
            return refusal(rulestext::NotInCell);
        return {};
    case Action::Other:
        break;
    }
    return {};
}

Decision decide(const CellAction &action, const clinic::BookingContext &context, const Agreed &agreed, Moment moment)
{
    return decide(action, context, BookingList(context.bookings), agreed, moment);
}

Decision decideSeries(const CellAction &first, const QDate &until, const clinic::BookingContext &context)
{
    if (!context.voucher)
        return refusal(rulestext::GuestGone);
    const QList<clinic::TimetableRow> timetable = timetableRows(context.timetable);
    const int proccount = context.prescription ? context.prescription->proccount : 0;
    const clinic::Frequency step = ruleOf(context);
    const QDateTime &begin = context.voucher->begin;
    const QDateTime &end = context.voucher->end;
    // The series' own days join the stored rows one by one, so that each day is judged with the ones before it.
    BookingList bookings(context.bookings);
    Decision d;
    for (QDate day = first.day; day.isValid() && day <= until; day = clinic::nextDayOfSeries(step, day)) {
        const QDateTime at = clinic::dateTimeAt(day, first.slot);
        // Leaving the voucher's span ends the series without a refusal, and the days taken so far
        // stand. If the first day is already outside, the decision has no rows.
        if (!(at >= begin && at < end))
            break;
        // The days just taken count along with the stored ones: with 10 prescribed and 7 stored,
        // the series stops after 3 more.
        if (proccount != 0 && bookings.starts(first.patcode, first.proccode).size() >= proccount)
            break;
        if (const QString refused = takeSeriesDay(first, day, context, timetable, bookings, d); !refused.isEmpty())
            return refusal(refused);
    }
    return d;
}

Decision recheckSeries(const CellAction &first, const QList<QDate> &days, const clinic::BookingContext &context)
{
    if (!context.voucher)
        return refusal(rulestext::GuestGone);
    const QList<clinic::TimetableRow> timetable = timetableRows(context.timetable);
    const QDateTime &end = context.voucher->end;
    BookingList bookings(context.bookings);
    Decision d;
    // The days come from the caller and are not worked out again, so neither the prescribed count
    // nor the voucher's beginning is tested.
    for (const QDate &day : days) {
        // Unlike decideSeries(), which just stops there, a day at or past the voucher's end
        // refuses everything. An invalid end sets no bound.
        if (end.isValid() && !(clinic::dateTimeAt(day, first.slot) < end))
            return refusal(rulestext::GuestGone);
        if (const QString refused = takeSeriesDay(first, day, context, timetable, bookings, d); !refused.isEmpty())
            return refusal(refused);
    }
    return d;
}

} // namespace board
