// The booking rules: whether a booking or a removal on the board may go ahead, telling the user what stands
// against it.
#include "board/bookingrules.h"

#include "board/bookinglist.h"
#include "board/storedbookings.h"
#include "clinic/timerules.h"
#include "framework/prompter.h"

#include <algorithm>

namespace board {

using framework::Answer;
using framework::Buttons;
using framework::Icon;

namespace {
// These texts serve more than one path, the first check and the recheck among them, so each is
// kept in one place to read the same in both.
const QString Title = QStringLiteral("Внимание!");
const QString NoSlot = QStringLiteral("На это время нет процедуры!");
const QString InCell = QStringLiteral("Здесь уже есть этот пациент!");
const QString Overlap = QStringLiteral("Пересечение с другими процедурами!");
const QString PastVoucherQuestion = QStringLiteral("Путевка будет просрочена. Все равно добавить?");

// A refusal: only OK, and the answer is no.
bool refuse(const QString &text)
{
    // The answer is dropped and false returned, so that a rule can show its text and stop with a
    // single `return refuse(...)`.
    framework::prompter().ask(text, Title, Buttons::Ok, Icon::Warning);
    return false;
}

// A question the user may override: true on OK, false on Cancel.
bool confirm(const QString &text)
{
    return framework::prompter().ask(text, Title, Buttons::OkCancel, Icon::Question) == Answer::Ok;
}

// Each start after the first must fall on the day that follows the one before it under the rule.
// Calls onBreak for every break; stops when it returns false.
template<typename OnBreak> bool walkFrequency(clinic::Frequency rule, QList<QDateTime> starts, OnBreak onBreak)
{
    // Sorting puts the new start among the stored ones, so a booking placed between two others is
    // judged against both neighbours. With a single start there is nothing to compare and the walk
    // passes.
    std::sort(starts.begin(), starts.end());
    for (int i = 1; i < starts.size(); ++i) {
        // Only dates count, not times. If the rule gives the 5th after the 3rd, starts on the 3rd
        // and the 6th make one break, and onBreak says whether the walk goes on.
        if (starts.at(i).date() != clinic::nextDayOfSeries(rule, starts.at(i - 1).date()) && !onBreak())
            return false;
    }
    return true;
}
} // namespace

const QString BookingRules::GuestGone = QStringLiteral("Путевка будет просрочена.");

// `copy` may be null, and is not owned: it must outlive this object, because seriesDay reads it on
// each call. The reader over the stored rows is created and owned here.
BookingRules::BookingRules(const clinic::ClinicData &data, const BookingReader *copy)
    : m_queries(data), m_copy(copy), m_stored(new StoredBookings(data))
{
}

BookingRules::~BookingRules()
{
    delete m_stored;
}

// The reference is good only as long as this object, whose destructor deletes the reader.
const BookingReader &BookingRules::stored() const
{
    return *m_stored;
}

// Nothing comes back when the patient has no prescription for the procedure; callers then apply no
// frequency rule and no limit on the count.
std::optional<BookingRules::Prescription> BookingRules::prescription(int patcode, int proccode) const
{
    const std::optional<clinic::PrescriptionTerms> rx = m_queries.prescription(patcode, proccode);
    if (!rx)
        return std::nullopt;
    return Prescription {rx->frequency, rx->proccount};
}

// Holds the timetable of one pair at a time. The reference points into that cache, so asking for
// another pair, forgetTimetable or freshTimetable makes it invalid: copy the rows before any of
// these.
const QList<clinic::TimetableEntry> &BookingRules::entries(int execcode, int proccode) const
{
    if (!m_timetable || m_timetable->execcode != execcode || m_timetable->proccode != proccode)
        m_timetable = CachedTimetable {execcode, proccode, m_queries.timetable(execcode, proccode)};
    return m_timetable->rows;
}

// The cache does not notice changes in the stored timetable, so it must be dropped for the next
// call to read the rows again.
void BookingRules::forgetTimetable()
{
    m_timetable.reset();
}

QList<clinic::TimetableRow> BookingRules::timetable(int execcode, int proccode) const
{
    QList<clinic::TimetableRow> rows;
    for (const clinic::TimetableEntry &e : entries(execcode, proccode))
        rows.append({e.begintime, e.length, e.fromdate});
    return rows;
}

// Looks at every version of the timetable, whatever its date, and takes the row with the lowest
// `order`: of two 09:00 rows with orders 7 and 3, the length of order 3 is returned. No row at the
// time gives 0.
int BookingRules::anyLength(int execcode, int proccode, const QString &slot) const
{
    const clinic::TimetableEntry *first = nullptr;
    for (const clinic::TimetableEntry &e : entries(execcode, proccode)) {
        if (e.begintime == slot && (!first || e.order < first->order))
            first = &e;
    }
    return first ? first->length : 0;
}

// Unlike anyLength, this depends on the day, as the timetable version that applies then gives the
// length; 0 stands for none.
int BookingRules::lengthInForce(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return clinic::lengthInForce(timetable(execcode, proccode), day, slot).value_or(0);
}

bool BookingRules::slotExists(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return clinic::slotExists(timetable(execcode, proccode), day, slot);
}

// An unknown procedure gives 0, which the capacity rules read as no limit.
int BookingRules::peoples(int proccode) const
{
    const std::optional<clinic::ProcedureTerms> terms = m_queries.procedure(proccode);
    return terms ? terms->peoples : 0;
}

// -1 means no quota, for an unknown procedure as well as for an unset value. A stored 0 is a real
// quota, so the two must stay distinct.
int BookingRules::nomoney(int proccode) const
{
    const std::optional<clinic::ProcedureTerms> terms = m_queries.procedure(proccode);
    return terms && terms->nomoney ? *terms->nomoney : -1;
}

// Picks the rules by the action's text; a text not listed passes without a check. A false result
// has already been explained to the user or was the user's own Cancel, so the caller need not show
// anything more.
bool BookingRules::checking(const QString &action, int patcode, int execcode, int proccode, const QDate &day,
    const QString &slot, int length) const
{
    if (action == QLatin1String("add"))
        return add(patcode, execcode, proccode, day, slot, length);
    if (action == QLatin1String("ctrl_add"))
        return seriesDay(patcode, execcode, proccode, day, slot, length);
    if (action == QLatin1String("del") || action == QLatin1String("ctrl_del")) {
        // Removals look at the stored rows even when a working copy was given; only "ctrl_add"
        // reads the copy.
        if (m_stored->inCell(patcode, execcode, proccode, day, slot) == 0)
            return refuse(QStringLiteral("Здесь нет этого пациента!"));
        return true;
    }
    return true;
}

bool BookingRules::add(int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    // Cleared first and set only at the very end, so a refused or cancelled booking leaves no
    // agreement behind from this call or an earlier one.
    m_agreed = {};
    const BookingReader &bookings = *m_stored;
    // A guest removed meanwhile (voucher expiry, the patients form) has no voucher to book against.
    const std::optional<clinic::PatientVoucher> voucher = m_queries.patient(patcode);
    if (!voucher)
        return refuse(GuestGone);
    if (!slotExists(execcode, proccode, day, slot))
        return refuse(NoSlot);
    if (bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return refuse(InCell);
    if (clinic::isSunday(day) && !confirm(QStringLiteral("Воскресенье-выходной! Все равно добавить?")))
        return false;
    Agreed agreed;
    const int capacity = peoples(proccode);
    // The count is of bookings already there: with a capacity of 3, the third booking passes
    // silently and the fourth raises the question. The count is kept so that recheckBooking can
    // tell whether the slot has filled further since.
    if (const int atSlot = bookings.atSlot(execcode, day, slot); capacity != 0 && atSlot >= capacity) {
        if (!confirmBeyondCapacity())
            return false;
        agreed.beyondCapacity = atSlot;
    }

    const std::optional<Prescription> rx = prescription(patcode, proccode);
    const QDateTime start = clinic::dateTimeAt(day, slot);
    QList<QDateTime> starts;
    const clinic::Frequency rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
    const int n = rx ? rx->proccount : 0;
    // The starts are read only if the frequency or the count rule will use them.
    if (rule != clinic::Frequency::Other || n != 0)
        starts = bookings.starts(patcode, proccode);
    if (rule != clinic::Frequency::Other) {
        QList<QDateTime> list = starts;
        list.append(start);
        // The walk covers the whole list, and each break raises its own question, so the user may
        // be asked several times; the first Cancel ends the booking.
        if (!walkFrequency(
                rule, list, [] { return confirm(QStringLiteral("Нарушена частота процедур. Все равно добавить?")); }))
            return false;
    }
    // The new booking is not in `starts`: with 10 prescribed, the question comes when 10 are
    // stored. A prescribed count of 0 sets no limit.
    if (n != 0 && starts.size() >= n && !confirm(QStringLiteral("Исчерпано количество процедур. Все равно добавить?")))
        return false;

    // A start exactly at the voucher's end passes here. An invalid end means that no end is
    // checked.
    if (voucher->end.isValid() && start > voucher->end) {
        if (!confirm(PastVoucherQuestion))
            return false;
        agreed.pastVoucher = true;
    }

    const int quota = nomoney(proccode);
    // This only informs: with a quota of 5, the note appears from the sixth booking of the day on,
    // and the booking goes ahead.
    if (quota > -1 && bookings.procedureDay(proccode, day) >= quota)
        framework::prompter().ask(QStringLiteral("Исчерпано количество бесплатных процедур!"), QString(), Buttons::Ok);

    // No question can override an overlap, so it refuses even after the user has agreed to
    // everything above.
    if (overlaps(bookings, patcode, day, slot, length))
        return refuse(Overlap);
    m_agreed = agreed;
    return true;
}

bool BookingRules::seriesDay(
    int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    // With a working copy, the day is judged against the series' earlier days too, which are not
    // stored yet; without one, against the stored rows alone.
    const BookingReader &bookings = m_copy ? *m_copy : *m_stored;
    SeriesTerms terms;
    terms.capacity = peoples(proccode);
    const std::optional<Prescription> rx = prescription(patcode, proccode);
    terms.rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
    terms.timetable = timetable(execcode, proccode);
    const std::optional<QString> refusal
        = seriesRefusal(bookings, terms, patcode, execcode, proccode, day, slot, length);
    return refusal ? refuse(*refusal) : true;
}

// Returns the first failing rule's text and shows nothing, so seriesDay can prompt with it while
// recheckSeries passes it back as a result. Matters that "add" asks about, such as a Sunday or a
// full slot, are refusals here. The terms come from outside so that one read serves all days of a
// series.
std::optional<QString> BookingRules::seriesRefusal(const BookingReader &bookings, const SeriesTerms &terms, int patcode,
    int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    if (clinic::isSunday(day))
        return QStringLiteral("Воскресенье-выходной!");
    if (!clinic::slotExists(terms.timetable, day, slot))
        return NoSlot;
    if (bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return InCell;
    if (terms.capacity != 0 && bookings.atSlot(execcode, day, slot) >= terms.capacity)
        return QStringLiteral("Исчерпан лимит пациентов.");
    if (terms.rule != clinic::Frequency::Other) {
        QList<QDateTime> list = bookings.starts(patcode, proccode);
        list.append(clinic::dateTimeAt(day, slot));
        // Returning false from the callback ends the walk at the first break, which is enough to
        // refuse.
        if (!walkFrequency(terms.rule, list, [] { return false; }))
            return QStringLiteral("Нарушена частота процедур.");
    }
    if (overlaps(bookings, patcode, day, slot, length))
        return Overlap;
    return std::nullopt;
}

QList<clinic::TimetableRow> BookingRules::freshTimetable(int execcode, int proccode) const
{
    // Replaces the cached rows without looking at them, so that a recheck judges the timetable as
    // stored now; the call below is then served from the new rows.
    m_timetable = CachedTimetable {execcode, proccode, m_queries.timetable(execcode, proccode)};
    return timetable(execcode, proccode);
}

// Reports the first obstacle only and shows nothing; settle turns the result into a prompt. With
// `scheduleUnchanged`, the rules over the booking rows are skipped, while the guest, the slot and
// the voucher's end are still judged.
BookingRules::Recheck BookingRules::recheckBooking(int patcode, int execcode, int proccode, const QDate &day,
    const QString &slot, int length, const Agreed &agreed, bool scheduleUnchanged) const
{
    // The order of "add"; the questions the user answered at the check, or at an earlier try, are not raised.
    const std::optional<clinic::PatientVoucher> voucher = m_queries.patient(patcode);
    if (!voucher)
        return {Recheck::Refusal, GuestGone};
    if (!clinic::slotExists(freshTimetable(execcode, proccode), day, slot))
        return {Recheck::Refusal, NoSlot};
    const BookingReader &bookings = *m_stored;
    if (!scheduleUnchanged && bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return {Recheck::Refusal, InCell};
    if (const int capacity = scheduleUnchanged ? 0 : peoples(proccode); capacity != 0) {
        const int atSlot = bookings.atSlot(execcode, day, slot);
        // An agreement covers the count it was given for. With a capacity of 3 and a yes at 3,
        // finding 3 again passes, but finding 4 asks once more.
        if (atSlot >= capacity && atSlot > agreed.beyondCapacity)
            return {Recheck::BeyondCapacity, QString(), atSlot};
    }
    if (voucher->end.isValid() && clinic::dateTimeAt(day, slot) > voucher->end && !agreed.pastVoucher)
        return {Recheck::PastVoucher, QString(), 0};
    if (!scheduleUnchanged && overlaps(bookings, patcode, day, slot, length))
        return {Recheck::Refusal, Overlap};
    return {};
}

// `days` must be in ascending order: the first and last are the bounds of the read, and each day
// is judged with those before it. One refused day refuses the whole series.
BookingRules::Recheck BookingRules::recheckSeries(int patcode, int execcode, int proccode, const QString &slot,
    int length, const QList<QDate> &days, bool scheduleUnchanged) const
{
    if (days.isEmpty())
        return {};
    const std::optional<clinic::PatientVoucher> voucher = m_queries.patient(patcode);
    if (!voucher)
        return {Recheck::Refusal, GuestGone};
    SeriesTerms terms;
    terms.timetable = freshTimetable(execcode, proccode);
    // One read of every row the series' rules look at; its days join it one by one, as in the working copy.
    // With `schedule` as the rules read it, the rules on its rows stand: only the other tables are judged.
    BookingList bookings;
    // When this is skipped the list starts empty, so the days are compared only with one another.
    if (!scheduleUnchanged) {
        terms.capacity = peoples(proccode);
        const std::optional<Prescription> rx = prescription(patcode, proccode);
        terms.rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
        bookings = BookingList(m_queries.seriesBookings(patcode, execcode, days.first(), days.last(), slot));
    }
    for (const QDate &day : days) {
        // Unlike in "add", a start exactly at the end is refused as well.
        const QDateTime at = clinic::dateTimeAt(day, slot);
        // The series never goes past the voucher's end: an end moved before one of its days refuses it.
        if (voucher->end.isValid() && !(at < voucher->end))
            return {Recheck::Refusal, GuestGone};
        if (const std::optional<QString> refusal
            = seriesRefusal(bookings, terms, patcode, execcode, proccode, day, slot, length))
            return {Recheck::Refusal, *refusal};
        // The day joins the list only after it was judged; added earlier, it would find itself in
        // the cell and be refused. The values go by position, procedure before executor, the
        // reverse of the parameter order here, and a swap of these integers would still compile.
        bookings.add(
            {at, proccode, execcode, patcode, clinic::lengthInForce(terms.timetable, day, slot).value_or(0), false});
    }
    return {};
}

// True means that the commit may go on. A yes is written into `agreed`, if given, so that a
// recheck with it does not raise the same question again.
bool BookingRules::settle(const Recheck &found, Agreed *agreed) const
{
    switch (found.kind) {
    case Recheck::Pass:
        return true;
    case Recheck::Refusal:
        return refuse(found.text);
    case Recheck::BeyondCapacity:
        if (!confirmBeyondCapacity())
            return false;
        // The count found now replaces the earlier one, so the agreement reaches up to the present
        // filling of the slot.
        if (agreed)
            agreed->beyondCapacity = found.atSlot;
        return true;
    case Recheck::PastVoucher:
        if (!confirm(PastVoucherQuestion))
            return false;
        if (agreed)
            agreed->pastVoucher = true;
        return true;
    }
    return false;
}

bool BookingRules::confirmBeyondCapacity() const
{
    return confirm(QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?"));
}

bool BookingRules::overlaps(
    const BookingReader &bookings, int patcode, const QDate &day, const QString &slot, int length) const
{
    // Spans include both ends: a booking ending exactly when the next starts leaves a second between them.
    const QDateTime start = clinic::dateTimeAt(day, slot);
    // A 20-minute booking at 10:00 spans 10:00:00 to 10:19:59, so one at 10:20 is clear of it. The
    // length is widened before multiplying, to keep the product from overflowing an int.
    const QDateTime end = start.addSecs(qint64(length) * 60 - 1);
    const auto within
        = [](const QDateTime &t, const QDateTime &from, const QDateTime &to) { return t >= from && t <= to; };
    for (const Booking &b : bookings.patientDay(patcode, day)) {
        const QDateTime bEnd = b.dt.addSecs(qint64(b.length) * 60 - 1);
        // The first two tests catch a new booking that starts or ends inside a stored one; the
        // third catches a stored one lying wholly inside the new, such as 10:10 to 10:20 within
        // 10:00 to 11:00.
        if (within(start, b.dt, bEnd) || within(end, b.dt, bEnd) || within(b.dt, start, end))
            return true;
    }
    return false;
}

} // namespace board
