// Slots come from each procedure's timetable version in force on the day; a booking at a time that version
// does not hold still gets a group of its own, so nothing booked is missing from the list. Free places follow
// the booking rule of capacity: the procedure's `peoples` less every booking of the executor at that time.
#include "board/daylist.h"

#include "board/frmschedule.h"
#include "clinic/data/clinicdata.h"
#include "clinic/globals.h"
#include "clinic/timerules.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace board {

namespace {

// The function-local static is built on first use, so a picker can be installed at any point of
// start-up; until then it is an empty function, which printDayList() tests for.
DayPicker &dayPicker()
{
    static DayPicker picker;
    return picker;
}

// A slot is identified by time and procedure code together: two procedures at 09:00 are two slots,
// each with its own caption.
struct Slot
{
    QString time; // HH:mm
    int proccode = 0;
    QString procedure;
    int capacity = 0;
    bool inTimetable = false;
    QList<clinic::ExecutorBooking> bookings;
};

struct Procedure
{
    QString name;
    int capacity = 0;
    QList<clinic::TimetableRow> rows;
};

QString placesText(const Slot &slot, int bookedAtTime)
{
    // This test must come before the capacity one: a slot made from a booking may have capacity 0
    // merely because the executor has no timetable for that procedure, and would then read as
    // unlimited.
    if (!slot.inTimetable)
        return QStringLiteral("нет в расписании");
    if (slot.capacity == 0)
        return QStringLiteral("мест без ограничения");
    // The count covers all the executor's bookings at that time, whatever the procedure, so it can
    // exceed this slot's capacity: with capacity 3 and 4 booked, 3 - 4 = -1 is shown as 0 из 3.
    return QStringLiteral("свободно мест: %1 из %2").arg(std::max(0, slot.capacity - bookedAtTime)).arg(slot.capacity);
}

} // namespace

framework::Sheet executorDaySheet(store::DataSession &session, int execcode, const QDate &day, const QDate &printed)
{
    QMap<int, Procedure> procedures;
    for (const clinic::ExecutorTimetableRow &row : clinic::ClinicData(session).executorTimetables(execcode)) {
        Procedure &p = procedures[row.proccode];
        p.name = row.procedure;
        p.capacity = row.capacity;
        p.rows.append({row.begintime, row.length, row.fromdate});
    }

    QList<Slot> daySlots;
    // The pointer leads into daySlots itself, so it holds only until the next append or the sort.
    auto slotOf = [&daySlots](const QString &time, int proccode) -> Slot * {
        for (Slot &s : daySlots)
            if (s.time == time && s.proccode == proccode)
                return &s;
        return nullptr;
    };
    for (auto it = procedures.cbegin(); it != procedures.cend(); ++it) {
        for (const clinic::TimetableRow &row : clinic::rowsInForce(it->rows, day)) {
            // Rows in force that repeat a begin time for the same procedure give one slot, not two
            // groups.
            if (!slotOf(row.begintime, it.key()))
                daySlots.append({row.begintime, it.key(), it->name, it->capacity, true, {}});
        }
    }

    // Keyed by time alone, which is what makes procedures at the same time share their places.
    QHash<QString, int> bookedAtTime;
    for (const clinic::ExecutorBooking &booking : clinic::ClinicData(session).executorDay(execcode, day)) {
        const QString time = clinic::slotTimeOf(booking.start);
        ++bookedAtTime[time];
        Slot *slot = slotOf(time, booking.proccode);
        if (!slot) {
            // value() gives an empty Procedure for an unknown code without inserting it, so the
            // name is taken from the booking.
            const Procedure p = procedures.value(booking.proccode);
            daySlots.append({time, booking.proccode, booking.procedure, p.capacity, false, {}});
            slot = &daySlots.last();
        }
        slot->bookings.append(booking);
    }
    // Times compare as text, which follows the clock only because HH:mm is zero-padded: "09:00"
    // sorts before "10:00", while "9:00" would not.
    std::stable_sort(daySlots.begin(), daySlots.end(),
        [](const Slot &a, const Slot &b) { return a.time != b.time ? a.time < b.time : a.procedure < b.procedure; });

    framework::Sheet sheet;
    sheet.name = QStringLiteral("Список пациентов на день");
    sheet.title = QStringLiteral("Список пациентов на день");
    const QString executor = clinic::ClinicData(session).executorName(execcode);
    sheet.heading = {
        QStringLiteral("Исполнитель: %1").arg(executor), QStringLiteral("День: %1").arg(framework::sheetDayText(day))};
    sheet.printed = printed;
    sheet.columns = {{QStringLiteral("Время"), 10, Qt::AlignLeft}, {QStringLiteral("Процедура"), 34, Qt::AlignLeft},
        {QStringLiteral("Пациент"), 36, Qt::AlignLeft}, {QStringLiteral("Минут"), 9, Qt::AlignRight},
        {QStringLiteral("Платная"), 11, Qt::AlignLeft}};
    sheet.emptyText = QStringLiteral("На этот день у исполнителя нет ни приема по расписанию, ни записей.");
    for (const Slot &slot : daySlots) {
        framework::SheetGroup group;
        // The three-argument arg() substitutes in one pass, so a percent sign in a procedure's
        // name is not taken for a placeholder.
        group.caption = QStringLiteral("%1  %2 — %3")
                            .arg(slot.time, slot.procedure, placesText(slot, bookedAtTime.value(slot.time)));
        for (const clinic::ExecutorBooking &b : slot.bookings)
            group.rows.append({clinic::slotTimeOf(b.start), b.procedure, b.guest, QString::number(b.minutes),
                b.paid ? QStringLiteral("да") : QString()});
        // Slots without bookings are added too, with no rows, so free times stay on the list.
        sheet.groups.append(group);
    }
    return sheet;
}

void setDayPicker(DayPicker picker)
{
    dayPicker() = std::move(picker);
}

void printDayList(frmschedule &board)
{
    // With no pages the active page is 0, for which pageExecutor() gives 0, and nothing is
    // printed.
    const int execcode = board.pageExecutor(board.activePage());
    if (execcode == 0)
        return;
    const QDate today = clinic::globals().today;
    const QDate day = dayPicker() ? dayPicker()(&board, today) : today;
    // An invalid date from the picker ends the action without a preview.
    if (!day.isValid())
        return;
    framework::previewSheet(executorDaySheet(board.session(), execcode, day, today), &board);
}

} // namespace board
