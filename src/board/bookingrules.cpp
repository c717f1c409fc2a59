// The booking rules: whether a booking or a removal on the board may go ahead, telling the user what stands
// against it.
#include "board/bookingrules.h"

#include "board/boarddays.h"
#include "board/storedbookings.h"
#include "clinic/timerules.h"
#include "framework/prompter.h"
#include "store/sql.h"

#include <QSqlQuery>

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
    return framework::prompter().ask(text, Title, Buttons::OkCancel, Icon::Question) == Answer::Ok;
}

// Each start after the first must fall on the day that follows the one before it under the rule.
// Calls onBreak for every break; stops when it returns false.
template<typename OnBreak> bool walkFrequency(clinic::Frequency rule, QList<QDateTime> starts, OnBreak onBreak)
{
    std::sort(starts.begin(), starts.end());
    for (int i = 1; i < starts.size(); ++i) {
        if (starts.at(i).date() != clinic::nextDayOfSeries(rule, starts.at(i - 1).date()) && !onBreak())
            return false;
    }
    return true;
}
} // namespace

BookingRules::BookingRules(QSqlDatabase db, const BookingReader *copy)
    : m_db(db), m_copy(copy), m_stored(new StoredBookings(db))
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
    QSqlQuery q = store::sql::exec(m_db,
        QStringLiteral("SELECT frequency, proccount FROM patients_procedures "
                       "WHERE patcode = ? AND proccode = ? ORDER BY rowid LIMIT 1"),
        {patcode, proccode});
    if (!q.next())
        return std::nullopt;
    return Prescription {q.value(0).toString(), q.value(1).toInt()};
}

QList<clinic::TimetableRow> BookingRules::timetable(int execcode, int proccode) const
{
    // Read afresh for every check, so that a timetable changed while the board is open counts at once.
    QSqlQuery q = store::sql::exec(m_db,
        QStringLiteral("SELECT fromdate, begintime, length FROM graphics WHERE execcode = ? AND proccode = ? "
                       "ORDER BY fromdate, rowid"),
        {execcode, proccode});
    QList<clinic::TimetableRow> rows;
    while (q.next()) {
        clinic::TimetableRow row;
        row.fromdate = QDate::fromString(q.value(0).toString(), QStringLiteral("yyyy-MM-dd"));
        row.begintime = q.value(1).toString();
        row.length = q.value(2).toInt();
        rows.append(row);
    }
    return rows;
}

int BookingRules::lengthInForce(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return clinic::lengthInForce(timetable(execcode, proccode), day, slot).value_or(0);
}

bool BookingRules::slotExists(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return clinic::slotExists(timetable(execcode, proccode), day, slot);
}

QVariant BookingRules::procedureField(int proccode, const QString &field) const
{
    QSqlQuery q = store::sql::exec(
        m_db, QStringLiteral("SELECT %1 FROM procedures WHERE code = ?").arg(store::sql::quoted(field)), {proccode});
    return q.next() ? q.value(0) : QVariant();
}

int BookingRules::peoples(int proccode) const
{
    return procedureField(proccode, QStringLiteral("peoples")).toInt();
}

int BookingRules::nomoney(int proccode) const
{
    const QVariant v = procedureField(proccode, QStringLiteral("nomoney"));
    return v.isNull() ? -1 : v.toInt();
}

bool BookingRules::checking(const QString &action, int patcode, int execcode, int proccode, const QDate &day,
    const QString &slot, int length) const
{
    if (action == QLatin1String("add"))
        return add(patcode, execcode, proccode, day, slot, length);
    if (action == QLatin1String("ctrl_add"))
        return seriesDay(patcode, execcode, proccode, day, slot, length);
    if (action == QLatin1String("del") || action == QLatin1String("ctrl_del")) {
        if (m_stored->inCell(patcode, execcode, proccode, day, slot) == 0)
            return refuse(QStringLiteral("Здесь нет этого пациента!"));
        return true;
    }
    return true;
}

bool BookingRules::add(int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    const BookingReader &bookings = *m_stored;
    if (!slotExists(execcode, proccode, day, slot))
        return refuse(QStringLiteral("На это время нет процедуры!"));
    if (bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return refuse(QStringLiteral("Здесь уже есть этот пациент!"));
    if (clinic::isSunday(day) && !confirm(QStringLiteral("Воскресенье-выходной! Все равно добавить?")))
        return false;
    const int capacity = peoples(proccode);
    if (capacity != 0 && bookings.atSlot(execcode, day, slot) >= capacity
        && !confirm(QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?")))
        return false;

    const std::optional<Prescription> rx = prescription(patcode, proccode);
    const QDateTime start = clinic::dateTimeAt(day, slot);
    QList<QDateTime> starts;
    const clinic::Frequency rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
    const int n = rx ? rx->proccount : 0;
    if (rule != clinic::Frequency::Other || n != 0)
        starts = bookings.starts(patcode, proccode);
    if (rule != clinic::Frequency::Other) {
        QList<QDateTime> list = starts;
        list.append(start);
        if (!walkFrequency(
                rule, list, [] { return confirm(QStringLiteral("Нарушена частота процедур. Все равно добавить?")); }))
            return false;
    }
    if (n != 0 && starts.size() >= n && !confirm(QStringLiteral("Исчерпано количество процедур. Все равно добавить?")))
        return false;

    QSqlQuery voucher
        = store::sql::exec(m_db, QStringLiteral("SELECT endtime FROM patients WHERE code = ?"), {patcode});
    if (voucher.next() && !voucher.value(0).isNull()) {
        const QDateTime end = QDateTime::fromString(voucher.value(0).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (start > end && !confirm(QStringLiteral("Путевка будет просрочена. Все равно добавить?")))
            return false;
    }

    const int quota = nomoney(proccode);
    if (quota > -1 && bookings.procedureDay(proccode, day) >= quota)
        framework::prompter().ask(QStringLiteral("Исчерпано количество бесплатных процедур!"), QString(), Buttons::Ok);

    if (overlaps(bookings, patcode, day, slot, length))
        return refuse(QStringLiteral("Пересечение с другими процедурами!"));
    return true;
}

bool BookingRules::seriesDay(
    int patcode, int execcode, int proccode, const QDate &day, const QString &slot, int length) const
{
    const BookingReader &bookings = m_copy ? *m_copy : *m_stored;
    if (clinic::isSunday(day))
        return refuse(QStringLiteral("Воскресенье-выходной!"));
    if (!slotExists(execcode, proccode, day, slot))
        return refuse(QStringLiteral("На это время нет процедуры!"));
    if (bookings.inCell(patcode, execcode, proccode, day, slot) > 0)
        return refuse(QStringLiteral("Здесь уже есть этот пациент!"));
    const int capacity = peoples(proccode);
    if (capacity != 0 && bookings.atSlot(execcode, day, slot) >= capacity)
        return refuse(QStringLiteral("Исчерпан лимит пациентов."));
    const std::optional<Prescription> rx = prescription(patcode, proccode);
    const clinic::Frequency rule = rx ? clinic::frequencyOf(rx->frequency) : clinic::Frequency::Other;
    if (rule != clinic::Frequency::Other) {
        QList<QDateTime> list = bookings.starts(patcode, proccode);
        list.append(clinic::dateTimeAt(day, slot));
        if (!walkFrequency(rule, list, [] { return false; }))
            return refuse(QStringLiteral("Нарушена частота процедур."));
    }
    if (overlaps(bookings, patcode, day, slot, length))
        return refuse(QStringLiteral("Пересечение с другими процедурами!"));
    return true;
}

bool BookingRules::overlaps(
    const BookingReader &bookings, int patcode, const QDate &day, const QString &slot, int length) const
{
    // Spans include both ends: a booking ending exactly when the next starts leaves a second between them.
    const QDateTime start = clinic::dateTimeAt(day, slot);
    const QDateTime end = start.addSecs(qint64(length) * 60 - 1);
    const auto within
        = [](const QDateTime &t, const QDateTime &from, const QDateTime &to) { return t >= from && t <= to; };
    for (const Booking &b : bookings.patientDay(patcode, day)) {
        const QDateTime bEnd = b.dt.addSecs(qint64(b.length) * 60 - 1);
        if (within(start, b.dt, bEnd) || within(end, b.dt, bEnd) || within(b.dt, start, end))
            return true;
    }
    return false;
}

} // namespace board
