// The booking rules as one decision: an action of the board and what is stored that the rules read go in, and
// out comes what to do: book (with the rows to write), ask a question, or refuse with a text. It reads and
// shows nothing, so that the board asks what it says, and the commit decides the same again on the rows stored
// under its lock.
#pragma once

#include "board/bookingreader.h"
#include "clinic/data/records.h"
#include "clinic/timerules.h"

#include <QDate>
#include <QList>
#include <QString>

namespace board {

// The texts the rules show.
namespace rulestext {
inline const QString Title = QStringLiteral("Внимание!");
inline const QString NoSlot = QStringLiteral("На это время нет процедуры!");
inline const QString InCell = QStringLiteral("Здесь уже есть этот пациент!");
inline const QString NotInCell = QStringLiteral("Здесь нет этого пациента!");
inline const QString Overlap = QStringLiteral("Пересечение с другими процедурами!");
inline const QString SundayQuestion = QStringLiteral("Воскресенье-выходной! Все равно добавить?");
inline const QString Sunday = QStringLiteral("Воскресенье-выходной!");
inline const QString CapacityQuestion = QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?");
inline const QString Capacity = QStringLiteral("Исчерпан лимит пациентов.");
inline const QString FrequencyQuestion = QStringLiteral("Нарушена частота процедур. Все равно добавить?");
inline const QString Frequency = QStringLiteral("Нарушена частота процедур.");
inline const QString CountQuestion = QStringLiteral("Исчерпано количество процедур. Все равно добавить?");
inline const QString PastVoucherQuestion = QStringLiteral("Путевка будет просрочена. Все равно добавить?");
// A guest no longer stored has no voucher to book against: the voucher rule's text without its question.
inline const QString GuestGone = QStringLiteral("Путевка будет просрочена.");
inline const QString FreeQuota = QStringLiteral("Исчерпано количество бесплатных процедур!"); // no title
} // namespace rulestext

enum class Action
{
    Add, // "add": one booking
    SeriesDay, // "ctrl_add": one day of a series, judged with the series' earlier days
    Remove, // "del"
    RemoveSeries, // "ctrl_del"
    Other, // any other text: no check
};
Action actionNamed(const QString &name);

// A cell action: the guest, the pair, the cell's day and slot time, and the length the overlap rule uses.
struct CellAction
{
    Action action = Action::Other;
    int patcode = 0;
    int execcode = 0;
    int proccode = 0;
    QDate day;
    QString slot;
    int length = 0;
};

// The questions of "add", in the order they are asked.
enum class Question
{
    None,
    Sunday,
    Capacity,
    Frequency,
    Count,
    PastVoucher,
};

// What the user has agreed to so far for one booking. The check goes on after the last question answered (on
// what is stored by then); the commit decides everything again and asks only what was not agreed.
struct Agreed
{
    Question last = Question::None;
    bool sunday = false;
    int beyondCapacity = -1; // the count at the slot on which the user agreed; -1 when not asked
    int frequencyBreaks = 0; // the breaks of the frequency agreed to, from the first
    bool count = false;
    bool pastVoucher = false;
};

struct Decision
{
    enum Kind
    {
        Book,
        Ask,
        Refuse,
    };
    Kind kind = Book;
    QString text; // the question's or the refusal's
    Question question = Question::None;
    int atSlot = 0; // Question::Capacity: the count at the slot
    bool freeQuotaNote = false; // "add": the note to show before the refusal or the booking that follows
    QList<Booking> rows; // Book: the rows to write (none for a removal)

    // The answer OK to this question, added to what was agreed before.
    Agreed agreedWith(Agreed agreed) const;
};

// Whether the rules decide before the commit (the check, with its note, going on after the last question
// answered) or under the commit's lock (every rule again, no note).
enum class Moment
{
    Check,
    Commit,
};

// The length of the first row stored at the slot time, of any version; 0 when there is none: the length the
// rules give to a cell's booking.
int anyLength(const QList<clinic::TimetableEntry> &timetable, const QString &slot);
QList<clinic::TimetableRow> timetableRows(const QList<clinic::TimetableEntry> &timetable);

// One cell action. `bookings` are the rows the rules look at: the context's for "add", "del" and "ctrl_del", the
// series' own days joined to them for "ctrl_add".
Decision decide(const CellAction &action, const clinic::BookingContext &context, const BookingReader &bookings,
    const Agreed &agreed = {}, Moment moment = Moment::Check);
Decision decide(const CellAction &action, const clinic::BookingContext &context, const Agreed &agreed = {},
    Moment moment = Moment::Check);

// A series from the cell's day at its slot time, stepped by the prescribed frequency, up to `until` (the board's
// last day): the days are judged one by one with the series' earlier days, and stop at the prescribed count or
// the voucher's end. Book with its rows (none when no day may be booked), or the first day's refusal.
Decision decideSeries(const CellAction &first, const QDate &until, const clinic::BookingContext &context);
// The days of a series decided before, judged again in order on what is stored now: the rows to write, or a
// refusal. The series never goes past the voucher's end: an end moved before one of its days refuses it.
Decision recheckSeries(const CellAction &first, const QList<QDate> &days, const clinic::BookingContext &context);

} // namespace board
