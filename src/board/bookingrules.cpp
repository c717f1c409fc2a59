// The booking rules: whether a booking or a removal on the board may go ahead, telling the user what stands
// against it.
#include "board/bookingrules.h"

#include "board/boarddays.h"
#include "board/storedbookings.h"
#include "clinic/timerules.h"
#include "framework/prompter.h"

#include <algorithm>

namespace board {

using framework::Answer;
using framework::Buttons;
using framework::Icon;

namespace {
const QString Title = QStringLiteral("Внимание!");

// A refusal: only OK, and the answer is no.
bool refuse(const QString &text)
{
    framework::prompter().ask(text, Title, Buttons::Ok, Icon::Warning);
    return false;
}

// A question the user may override: true on OK, false on Cancel.
bool confirm(const QString &text)
{
    // Any answer other than Ok counts as a no.
    return framework::prompter().ask(text, Title, Buttons::OkCancel, Icon::Question) == Answer::Ok;
}

// Each start after the first must fall on the day that follows the one before it under the rule.
// Calls onBreak for every break; stops when it returns false.
template<typename OnBreak> bool walkFrequency(clinic::Frequency rule, QList<QDateTime> starts, OnBreak onBreak)
{
    // The list is a copy, so sorting leaves the caller's order alone. A new start appended at the
    // end moves to its place in time, and the gaps on both sides of it are checked.
    std::sort(starts.begin(), starts.end());
    for (int i = 1; i < starts.size(); ++i) {
        if (starts.at(i).date() != clinic::nextDayOfSeries(rule, starts.at(i - 1).date()) && !onBreak())
            return false;
    }
    return true;
}
} // namespace

// The copy may be null and is not owned, so it must outlive this object; the reader of stored
// bookings is created here and deleted in the destructor.
BookingRules::BookingRules(QSqlDatabase db, const BookingReader *copy)
    : m_queries(db), m_copy(copy), m_stored(new StoredBookings(db))
{
}

BookingRules::~BookingRules()
{
    delete m_stored;
}

const BookingReader &BookingRules::stored() const
{
    return *m_stored;
}

std::optional<BookingRules::Prescription> BookingRules::prescription(int patcode, int proccode) const
{
    const std::optional<store::PrescriptionTerms> rx = m_queries.prescription(patcode, proccode);
    if (!rx)
        return std::nullopt;
    return Prescription {rx->frequency, rx->proccount};
}

// Keeps the rows of one executor and procedure pair, the last asked for. The returned reference
// holds only until a call for another pair or forgetTimetable() replaces them.
const QList<store::TimetableEntry> &BookingRules::entries(int execcode, int proccode) const
{
    if (!m_timetable || m_timetable->execcode != execcode || m_timetable->proccode != proccode)
        m_timetable = CachedTimetable {execcode, proccode, m_queries.timetable(execcode, proccode)};
    return m_timetable->rows;
}

// Needed after the timetable changes: entries() would otherwise go on serving the old rows for the
// same pair.
void BookingRules::forgetTimetable()
{
    m_timetable.reset();
}

QList<clinic::TimetableRow> BookingRules::timetable(int execcode, int proccode) const
{
    QList<clinic::TimetableRow> rows;
    for (const store::TimetableEntry &e : entries(execcode, proccode))
        rows.append({e.begintime, e.length, e.fromdate});
    return rows;
}

// Ignores the date from which a row applies and takes the matching row with the lowest order: with
// order 3 of 20 minutes and order 1 of 30 minutes at one slot, the result is 30. No match gives 0.
int BookingRules::anyLength(int execcode, int proccode, const QString &slot) const
{
    const store::TimetableEntry *first = nullptr;
    for (const store::TimetableEntry &e : entries(execcode, proccode)) {
        if (e.begintime == slot && (!first || e.order < first->order))
            first = &e;
    }
    return first ? first->length : 0;
}

int BookingRules::lengthInForce(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return clinic::lengthInForce(timetable(execcode, proccode), day, slot).value_or(0);
}

bool BookingRules::slotExists(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return clinic::slotExists(timetable(execcode, proccode), day, slot);
}

// An unknown procedure gives 0, which the capacity checks read as no limit.
int BookingRules::peoples(int proccode) const
{
    const std::optional<store::ProcedureTerms> terms = m_queries.procedure(proccode);
    return terms ? terms->peoples : 0;
}

// -1 stands for no quota, whether the procedure is unknown or its value is null. 0 is a real
// quota, reached before the first booking.
int BookingRules::nomoney(int proccode) const
{
    const std::optional<store::ProcedureTerms> terms = m_queries.procedure(proccode);
    return terms && terms->nomoney ? *terms->nomoney : -1;
}

bool BookingRules::checking(const QString &action, int patcode, int execcode, int proccode, const QDate &day,
    const QString &slot, int length) const
{
    if (action == QLatin1String("add"))
        return add(patcode, execcode, proccode, day, slot, length);
    if (action == QLatin1String("ctrl_add"))
        return seriesDay(patcode, execcode, proccode, day, slot, length);
    // Removals look only at the stored bookings, even when a working copy was given; the length
    // plays no part.
    if (action == QLatin1String("del") || action == QLatin1String("ctrl_del")) {
        if (m_stored->inCell(patcode, execcode, proccode, day, slot) == 0)
            return refuse(QStringLiteral("Здесь нет этого пациента!"));
        return true;
    }
    return true;
}

// A single booking: a missing slot, the same patient already in the cell or an overlap refuses
// outright, while the other limits are questions the user may override. One Cancel ends the check
// at once.
bool BookingRules::add(int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    // -1 means that nobody agreed to go beyond the capacity in this check; otherwise it holds the
    // number of bookings at the slot when the user agreed, the kind of count filledSince()
    // compares with.
    m_agreed = -1;
    const BookingReader &bookings = *m_stored;
    if (!slotExists(execcode, proccode, day, slot))
        return refuse(QStringLiteral("На это время нет процедуры!"));
    if (bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return refuse(QStringLiteral("Здесь уже есть этот пациент!"));
    if (clinic::isSunday(day) && !confirm(QStringLiteral("Воскресенье-выходной! Все равно добавить?")))
        return false;
    const int capacity = peoples(proccode);
    // The limit belongs to this procedure, but the count takes in the executor's bookings of every
    // procedure at that slot.
    if (const int atSlot = bookings.atSlot(execcode, day, slot); capacity != 0 && atSlot >= capacity) {
        if (!confirmBeyondCapacity())
            return false;
        m_agreed = atSlot;
    }

    const std::optional<Prescription> rx = prescription(patcode, proccode);
    const QDateTime start = clinic::dateTimeAt(day, slot);
    QList<QDateTime> starts;
    const clinic::Frequency rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
    const int n = rx ? rx->proccount : 0;
    // The starts are read only when a frequency or a count is prescribed; without a prescription
    // neither rule applies.
    if (rule != clinic::Frequency::Other || n != 0)
        starts = bookings.starts(patcode, proccode);
    if (rule != clinic::Frequency::Other) {
        // The new start goes into a separate list, so that the count below sees only existing
        // bookings: with 10 prescribed, the tenth passes without a question and the eleventh asks.
        QList<QDateTime> list = starts;
        list.append(start);
        // Asks once per break, including breaks already present among the stored starts, until the
        // user cancels.
        if (!walkFrequency(
                rule, list, [] { return confirm(QStringLiteral("Нарушена частота процедур. Все равно добавить?")); }))
            return false;
    }
    if (n != 0 && starts.size() >= n && !confirm(QStringLiteral("Исчерпано количество процедур. Все равно добавить?")))
        return false;

    const std::optional<store::PatientVoucher> voucher = m_queries.patient(patcode);
    // A start exactly at the voucher's end still passes; a voucher without a valid end is not
    // checked.
    if (voucher && voucher->end.isValid() && start > voucher->end
        && !confirm(QStringLiteral("Путевка будет просрочена. Все равно добавить?")))
        return false;

    const int quota = nomoney(proccode);
    // Only a notice: the answer is not used and the check goes on.
    if (quota > -1 && bookings.procedureDay(proccode, day) >= quota)
        framework::prompter().ask(QStringLiteral("Исчерпано количество бесплатных процедур!"), QString(), Buttons::Ok);

    if (overlaps(bookings, patcode, day, slot, length))
        return refuse(QStringLiteral("Пересечение с другими процедурами!"));
    return true;
}

// One day of a series: nothing is put to the user as a question, so a Sunday, a full slot or a
// broken frequency refuses the day. The prescribed count, the voucher's end and the free quota are
// not looked at here.
bool BookingRules::seriesDay(
    int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    // With a working copy, the checks see the bookings as the series has them so far, not just
    // those in the table.
    const BookingReader &bookings = m_copy ? *m_copy : *m_stored;
    if (clinic::isSunday(day))
        return refuse(QStringLiteral("Воскресенье-выходной!"));
    if (!slotExists(execcode, proccode, day, slot))
        return refuse(QStringLiteral("На это время нет процедуры!"));
    if (bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return refuse(QStringLiteral("Здесь уже есть этот пациент!"));
    const int capacity = peoples(proccode);
    if (capacity != 0 && bookings.atSlot(execcode, day, slot) >= capacity) {
        refuseFullDay();
        return false;
    }
    const std::optional<Prescription> rx = prescription(patcode, proccode);
    const clinic::Frequency rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
    if (rule != clinic::Frequency::Other) {
        QList<QDateTime> list = bookings.starts(patcode, proccode);
        list.append(clinic::dateTimeAt(day, slot));
        // Returning false stops the walk at the first break, so the user gets one message however
        // many breaks there are.
        if (!walkFrequency(rule, list, [] { return false; }))
            return refuse(QStringLiteral("Нарушена частота процедур."));
    }
    if (overlaps(bookings, patcode, day, slot, length))
        return refuse(QStringLiteral("Пересечение с другими процедурами!"));
    return true;
}

std::optional<int> BookingRules::filledSince(
    int execcode, int proccode, const QDate &day, const QString &slot, int agreed) const
{
    const int capacity = peoples(proccode);
    if (capacity == 0)
        return std::nullopt;
    const int stored = m_stored->atSlot(execcode, day, slot);
    // With a capacity of 4 and 4 agreed, 4 stored bookings give nothing and 5 give 5. With agreed
    // at -1, a slot that has reached its capacity is reported.
    if (stored >= capacity && stored > agreed)
        return stored;
    return std::nullopt;
}

bool BookingRules::confirmBeyondCapacity() const
{
    return confirm(QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?"));
}

void BookingRules::refuseFullDay() const
{
    refuse(QStringLiteral("Исчерпан лимит пациентов."));
}

bool BookingRules::overlaps(
    const BookingReader &bookings, int patcode, const QDate &day, const QString &slot, int length) const
{
    // Spans include both ends: a booking ending exactly when the next starts leaves a second between them.
    const QDateTime start = clinic::dateTimeAt(day, slot);
    // 30 minutes from 09:00 end at 09:29:59, so a booking at 09:30 does not overlap.
    const QDateTime end = start.addSecs(qint64(length) * 60 - 1);
    const auto within
        = [](const QDateTime &t, const QDateTime &from, const QDateTime &to) { return t >= from && t <= to; };
    for (const Booking &b : bookings.patientDay(patcode, day)) {
        const QDateTime bEnd = b.dt.addSecs(qint64(b.length) * 60 - 1);
        // The first two tests find an end of the new span inside a stored one; the third finds a
        // stored booking lying wholly inside the new span, such as 09:20 to 09:29:59 within 09:00
        // to 09:59:59.
        if (within(start, b.dt, bEnd) || within(end, b.dt, bEnd) || within(b.dt, start, end))
            return true;
    }
    return false;
}

} // namespace board
