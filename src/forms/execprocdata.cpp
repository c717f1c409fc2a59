// The stored reads of the timetables form and the work tables of its patients list and export.
#include "forms/execprocdata.h"

#include "clinic/collation.h"
#include "clinic/data/clinicdata.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "store/cursor.h"
#include "store/datasession.h"

#include <QHash>

#include <algorithm>

namespace forms::execproc {

namespace {

using store::FieldDef;

} // namespace

// Stored data is read through clinic::ClinicData into plain lists, and two work tables are built
// from those lists. For the patients list, pairBookings() feeds patientsList() directly. For the
// export the order of calls matters: exportSlots() picks the times, bookedSlots() crosses them
// with the days in `curpatxls`, and bookedTimetable() pivots that table, so it must have been
// filled first. Both tables keep the name order that pairBookings() sets.
QList<Named> namesOf(store::DataSession &session, const QString &table)
{
    QList<Named> out;
    for (const clinic::NamedRow &r : clinic::ClinicData(session).names(table))
        out.append({r.name, r.code});
    std::stable_sort(out.begin(), out.end(),
        [](const Named &a, const Named &b) { return clinic::russianNames().compare(a.name, b.name) < 0; });
    return out;
}

bool pairStored(store::DataSession &session, qint64 execcode, qint64 proccode)
{
    return clinic::ClinicData(session).pairStored(execcode, proccode);
}

QList<clinic::TimetableRow> savedTimetable(store::DataSession &session, qint64 execcode, qint64 proccode)
{
    return clinic::ClinicData(session).savedTimetable(execcode, proccode);
}

QDate latestSavedVersion(store::DataSession &session, qint64 execcode, qint64 proccode)
{
    return clinic::latestVersion(savedTimetable(session, execcode, proccode));
}

QList<clinic::TimetableRow> savedVersion(
    store::DataSession &session, qint64 execcode, qint64 proccode, const QDate &fromdate)
{
    return clinic::ClinicData(session).savedTimetable(execcode, proccode, fromdate);
}

QList<Booking> pairBookings(
    store::DataSession &session, qint64 execcode, qint64 proccode, const QDate &first, const QDate &last)
{
    QList<Booking> out;
    for (const clinic::PatientStart &b : clinic::ClinicData(session).pairBookings(execcode, proccode, first, last))
        out.append({b.patcode, b.name, b.dt});
    // Stored texts order by their code points (Ё before А): the names are put in order here.
    std::stable_sort(out.begin(), out.end(), [](const Booking &a, const Booking &b) {
        if (const int c = clinic::russianNames().compare(a.name, b.name))
            return c < 0;
        // The code is compared before the time so that the bookings of two namesakes do not mix;
        // patientsList() needs each patient's bookings side by side.
        if (a.patcode != b.patcode)
            return a.patcode < b.patcode;
        return a.dt < b.dt;
    });
    return out;
}

store::Cursor &patientsList(store::DataSession &session, const QList<Booking> &bookings)
{
    store::Cursor &list = session.createWorkTable(QStringLiteral("curpatients"),
        {FieldDef::text(QStringLiteral("name"), clinic::kPatientNameWidth), FieldDef::dateTime(QStringLiteral("dt"))});
    // This start value must differ from the first patient's code, or the first row would lose its
    // name.
    qint64 previous = -1;
    for (const Booking &b : bookings) {
        // Codes are compared, not names, so a second namesake still gets a name: codes 7, 7, 9
        // give name, blank, name.
        list.appendRow({b.patcode == previous ? QString() : b.name, b.dt});
        previous = b.patcode;
    }
    list.goTop();
    return list;
}

QStringList exportSlots(const QList<clinic::TimetableRow> &rows, const QDate &day)
{
    QStringList times = clinic::beginTimesInForce(rows, day);
    times.sort();
    // A time left in twice would make bookedSlots() add its bookings twice, and the pivot would
    // then repeat the names in one cell.
    times.removeDuplicates();
    return times;
}

store::Cursor &bookedSlots(store::DataSession &session, const QList<Booking> &bookings, const QStringList &times,
    const QDate &first, const QDate &last)
{
    // The names of one cell may be joined by the pivot: the name field has no width of its own.
    store::Cursor &grid = session.createWorkTable(QStringLiteral("curpatxls"),
        {FieldDef::date(QStringLiteral("mydate")), FieldDef::text(QStringLiteral("время"), clinic::kBegintimeWidth),
            FieldDef::text(QStringLiteral("name"), 0)});
    QHash<QString, QStringList> booked; // day code and slot: the names, in the order of the bookings (by name)
    // The lookup below must build its key in the same way, day code first and slot second. A
    // booking whose slot is not among `times` is not looked up and gets no row.
    for (const Booking &b : bookings)
        booked[clinic::dayCode(clinic::dayOf(b.dt)) + clinic::slotTimeOf(b.dt)].append(b.name);
    // An invalid `first` must stop the loop at once: addDays() leaves it invalid, and since it
    // compares below any valid `last` the loop would not end. A `last` before `first` gives an
    // empty table.
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        const QString code = clinic::dayCode(day);
        for (const QString &slot : times) {
            const QStringList names = booked.value(code + slot);
            // The row without a name keeps a free slot or a day without bookings in the table, so
            // the pivot still has a row and a column for it.
            if (names.isEmpty())
                grid.appendRow({day, slot, QString()});
            for (const QString &name : names)
                grid.appendRow({day, slot, name});
        }
    }
    grid.goTop();
    return grid;
}

QString dayColumnName(const QDate &day)
{
    const QStringList &weekdays = clinic::globals().weekdays;
    // Qt counts Monday as 1 and gives 0 for an invalid day. Monday 05.03.2012 takes index 0, while
    // an invalid day gets -1 and so no weekday name.
    const int weekday = day.dayOfWeek() - 1;
    const QString name = weekday >= 0 && weekday < weekdays.size() ? weekdays.at(weekday) : QString();
    return (clinic::dateText(day) + QLatin1Char(' ') + name).trimmed();
}

store::Cursor &bookedTimetable(store::DataSession &session)
{
    store::PivotOptions options;
    options.rowOrder = store::PivotOptions::RowOrder::Ascending;
    options.columnName = [](const QVariant &day) { return dayColumnName(day.toDate()); };
    // Every patient of a crowded slot shows, in the order of their names.
    options.combine = [](const QVariant &names, const QVariant &name) {
        const QString more = name.toString().trimmed();
        const QString have = names.toString().trimmed();
        // An empty new name adds no comma: "A" then "B" gives "A, B", and "A" then a blank stays
        // "A".
        if (more.isEmpty())
            return QVariant(have);
        return QVariant(have.isEmpty() ? more : have + QStringLiteral(", ") + more);
    };
    options.missing = QString();
    // The numbers are field positions in `curpatxls`, counted from 1: the slot (2) makes the rows,
    // the day (1) the columns and the name (3) the cells.
    return session.pivot(QStringLiteral("curpatxls"), QStringLiteral("curxpatxls"), 2, 1, 3, options);
}

} // namespace forms::execproc
