// The executor load overview: sessions from the versions in force day by day, bookings counted at them,
// the list window and `defaulttab`.
#include "board/prelude.h"

#include "clinic/collation.h"
#include "clinic/data/clinicdata.h"
#include "clinic/globals.h"
#include "clinic/timerules.h"
#include "framework/gridcolumn.h"
#include "framework/listwindow.h"
#include "store/datasession.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace board {

namespace {

using PairKey = QPair<int, int>; // execcode, proccode

const QString kAlias = QStringLiteral("curprelude");

// Whole percent of part in whole, halves away from zero; whole is positive.
int percentOf(qint64 part, qint64 whole)
{
    // Doubling the numerator lets half of `whole` be added in integers. For 1 of 8, `twice` is 200
    // and (200 + 8) / 16 gives 13, from 12.5. Integer division cuts towards zero, so a negative
    // part is rounded as its positive mirror and negated.
    const qint64 twice = 200 * part;
    return int(twice >= 0 ? (twice + whole) / (2 * whole) : -((-twice + whole) / (2 * whole)));
}

} // namespace

QString ExecutorLoad::loadText() const
{
    if (load)
        return QString::number(*load);
    return QStringLiteral("без ограничения, записей: %1").arg(booked);
}

// Reads the pairs, their timetables and their bookings once each, then counts in memory, so the
// number of reads does not grow with pairs or days.
QList<ExecutorLoad> executorLoads(store::DataSession &session, int patcode, const QDate &first, const QDate &last)
{
    const clinic::ClinicData data(session);
    const QList<clinic::PrescribedPair> pairs = data.prescribedPairs(patcode);
    if (pairs.isEmpty())
        return {};

    QHash<PairKey, QList<clinic::TimetableRow>> timetables;
    for (const clinic::PairTimetableRow &r : data.prescribedTimetables(patcode))
        timetables[{r.execcode, r.proccode}].append({r.begintime, r.length, r.fromdate});
    QHash<PairKey, QHash<QPair<QDate, QString>, int>> booked;
    // Counts that arrive for the same pair, day and slot are added up rather than overwritten.
    for (const clinic::PairSlotCount &c : data.prescribedBookings(patcode, first, last))
        booked[{c.execcode, c.proccode}][{c.day, c.slot}] += c.count;

    QList<ExecutorLoad> rows;
    for (const clinic::PrescribedPair &p : pairs) {
        const PairKey key {p.execcode, p.proccode};
        const QList<clinic::TimetableRow> versions = timetables.value(key);
        const QHash<QPair<QDate, QString>, int> counts = booked.value(key);
        ExecutorLoad row;
        row.execcode = p.execcode;
        row.proccode = p.proccode;
        row.procname = p.procname;
        row.execname = p.execname;
        // Both ends of the period are included. An invalid `first`, or one after `last`, leaves
        // the row without sessions, and it is dropped below.
        for (QDate day = first; !versions.isEmpty() && day.isValid() && day <= last; day = day.addDays(1)) {
            if (clinic::isSunday(day))
                continue;
            // Asked for each day, because another version can come into force within the period.
            const QList<clinic::TimetableRow> inForce = clinic::rowsInForce(versions, day);
            // Every row in force is a session, even when two share a start. With `peoples` 3, two
            // rows at one start and 4 bookings there, the capacity is 6 and the load 67.
            row.sessions += int(inForce.size());
            // A booking counts once, however many rows of the version share its start.
            QSet<QString> starts;
            for (const clinic::TimetableRow &r : inForce) {
                if (!starts.contains(r.begintime)) {
                    starts.insert(r.begintime);
                    // Looked up by start time, so a booking at a time that no row in force starts
                    // at is not counted.
                    row.booked += counts.value({day, r.begintime});
                }
            }
        }
        if (row.sessions == 0)
            continue;
        // Must follow the day loop, which completes `sessions`. The check below also keeps a zero
        // divisor out of percentOf().
        row.capacity = p.peoples * row.sessions;
        if (row.capacity > 0)
            row.load = percentOf(row.booked, row.capacity);
        rows.append(row);
    }

    const QCollator &names = clinic::russianNames();
    // Stable, so rows equal in all the keys keep the order in which the pairs were read.
    std::stable_sort(rows.begin(), rows.end(), [&names](const ExecutorLoad &a, const ExecutorLoad &b) {
        if (const int byProcedure = names.compare(a.procname, b.procname))
            return byProcedure < 0;
        // Without a limit the bookings themselves tell who is busiest.
        const int busyA = a.load.value_or(a.booked);
        const int busyB = b.load.value_or(b.booked);
        // Rows with a percentage go before those without, so a percentage is never weighed against
        // a number of bookings: within one procedure, 5% stands above 40 unlimited bookings.
        if (a.load.has_value() != b.load.has_value())
            return a.load.has_value();
        if (busyA != busyB)
            return busyA > busyB;
        return names.compare(a.execname, b.execname) < 0;
    });
    return rows;
}

void prelude(store::DataSession &session, int patcode, QWidget *parent)
{
    clinic::Globals &g = clinic::globals();
    const QList<ExecutorLoad> rows = executorLoads(session, patcode, g.statdate0, g.statdate1);

    // Noted before the work table is created, so that the caller's own table can be selected again
    // at the end.
    const QString before = session.currentAlias();
    // The longest load text is 26 characters plus the digits of an int, which fits in 40.
    store::Cursor &list = session.createWorkTable(kAlias,
        {store::FieldDef::text(QStringLiteral("procname"), 30), store::FieldDef::text(QStringLiteral("execname"), 50),
            store::FieldDef::text(QStringLiteral("load"), 40)});
    for (const ExecutorLoad &r : rows)
        list.appendRow({r.procname, r.execname, r.loadText()});
    list.goTop();

    using framework::GridColumn;
    framework::ListWindow::browse(list,
        // Room left for the load of a procedure without a limit, "без ограничения, записей: 12".
        {GridColumn::of(QStringLiteral("procname"), QStringLiteral("Процедура"), 170, true),
            GridColumn::of(QStringLiteral("execname"), QStringLiteral("Исполнитель"), 220, true),
            GridColumn::of(QStringLiteral("load"), QStringLiteral("Занятость%"), -1, true)},
        QStringLiteral("Загруженность исполнителей"), parent);

    // Blank names at the end of the list or in an empty one: a single space.
    const bool onRow = list.visibleOrdinal() >= 0;
    // Both names must be read before the work table is closed, since `list` refers to it.
    const QString exec = onRow ? list.value(QStringLiteral("execname")).toString().trimmed() : QString();
    const QString proc = onRow ? list.value(QStringLiteral("procname")).toString().trimmed() : QString();
    g.defaulttab = exec + QLatin1Char(' ') + proc;

    session.close(kAlias);
    // With no table current before, or one no longer open, there is nothing to select.
    if (!before.isEmpty() && session.isOpen(before))
        session.select(before);
}

} // namespace board
