// The stored reads of the timetables form and the work tables of its patients list and export.
#include "forms/execprocdata.h"

#include "clinic/collation.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "store/codec.h"
#include "store/cursor.h"
#include "store/datasession.h"

#include <QHash>

#include <algorithm>

namespace forms::execproc {

namespace {

using store::FieldDef;

const QString kReadAlias = QStringLiteral("curexecprocread");

// Runs a read into a work cursor, hands its rows over and closes it again; the table selected before stays selected.
QList<QVariantList> readRows(
    store::DataSession &session, const QString &sql, const QVariantList &params, const QList<FieldDef> &columns)
{
    const QString selected = session.currentAlias();
    store::Cursor &result = session.query(kReadAlias, sql, params, columns);
    const QList<QVariantList> rows = result.visibleRows();
    session.close(kReadAlias);
    if (!selected.isEmpty() && session.isOpen(selected))
        session.select(selected);
    return rows;
}

const QList<FieldDef> &timetableColumns()
{
    static const QList<FieldDef> columns {FieldDef::text(QStringLiteral("begintime"), clinic::kBegintimeWidth),
        FieldDef::integer(QStringLiteral("length")), FieldDef::date(QStringLiteral("fromdate"))};
    return columns;
}

QList<clinic::TimetableRow> timetableRows(const QList<QVariantList> &rows)
{
    QList<clinic::TimetableRow> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows)
        out.append({r.at(0).toString(), r.at(1).toInt(), r.at(2).toDate()});
    return out;
}

} // namespace

QList<Named> namesOf(store::DataSession &session, const QString &table)
{
    const store::TableDef def = [&] {
        for (const store::TableDef &d : clinic::tableDefs()) {
            if (d.name == table)
                return d;
        }
        return store::TableDef();
    }();
    const int nameField = def.fieldIndex(QStringLiteral("name"));
    const int width = nameField >= 0 ? def.fields.at(nameField).width : 0;
    // The table's name is one of the program's own, never a typed one.
    const QList<QVariantList> rows = readRows(session, QStringLiteral("SELECT code, name FROM main.%1").arg(table), {},
        {FieldDef::integer(QStringLiteral("code")), FieldDef::text(QStringLiteral("name"), width)});
    QList<Named> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows)
        out.append({r.at(1).toString().trimmed(), r.at(0).toLongLong()});
    std::stable_sort(out.begin(), out.end(),
        [](const Named &a, const Named &b) { return clinic::russianNames().compare(a.name, b.name) < 0; });
    return out;
}

bool pairStored(store::DataSession &session, qint64 execcode, qint64 proccode)
{
    const QList<QVariantList> rows = readRows(session,
        QStringLiteral("SELECT count(*) AS n FROM main.executors_procedures WHERE execcode = ? AND proccode = ?"),
        {execcode, proccode}, {FieldDef::integer(QStringLiteral("n"))});
    return !rows.isEmpty() && rows.first().value(0).toLongLong() > 0;
}

QList<clinic::TimetableRow> savedTimetable(store::DataSession &session, qint64 execcode, qint64 proccode)
{
    return timetableRows(readRows(session,
        QStringLiteral("SELECT begintime, length, fromdate FROM main.graphics WHERE execcode = ? AND proccode = ? "
                       "ORDER BY rowid"),
        {execcode, proccode}, timetableColumns()));
}

QDate latestSavedVersion(store::DataSession &session, qint64 execcode, qint64 proccode)
{
    return clinic::latestVersion(savedTimetable(session, execcode, proccode));
}

QList<clinic::TimetableRow> savedVersion(
    store::DataSession &session, qint64 execcode, qint64 proccode, const QDate &fromdate)
{
    return timetableRows(readRows(session,
        QStringLiteral("SELECT begintime, length, fromdate FROM main.graphics WHERE execcode = ? AND proccode = ? "
                       "AND fromdate = ? ORDER BY rowid"),
        {execcode, proccode, store::codec::dayText(fromdate)}, timetableColumns()));
}

QList<Booking> pairBookings(
    store::DataSession &session, qint64 execcode, qint64 proccode, const QDate &first, const QDate &last)
{
    // Two reads rather than a join: `patients` has no index on its code, and a join looks each booking's patient up
    // by scanning the whole register.
    const QString pairInPeriod = QStringLiteral("execcode = ? AND proccode = ? AND dt >= ? AND dt < ?");
    const QVariantList params {
        execcode, proccode, store::codec::dayText(first), store::codec::dayText(last.addDays(1))};
    const QList<QVariantList> named = readRows(session,
        QStringLiteral(
            "SELECT code, name FROM main.patients WHERE code IN (SELECT patcode FROM main.schedule WHERE %1)")
            .arg(pairInPeriod),
        params,
        {FieldDef::integer(QStringLiteral("code")), FieldDef::text(QStringLiteral("name"), clinic::kPatientNameWidth)});
    QHash<qint64, QString> names;
    for (const QVariantList &r : named)
        names.insert(r.at(0).toLongLong(), r.at(1).toString().trimmed());
    const QList<QVariantList> rows
        = readRows(session, QStringLiteral("SELECT patcode, dt FROM main.schedule WHERE %1").arg(pairInPeriod), params,
            {FieldDef::integer(QStringLiteral("patcode")), FieldDef::dateTime(QStringLiteral("dt"))});
    QList<Booking> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows) {
        const auto name = names.constFind(r.at(0).toLongLong());
        if (name != names.constEnd()) // a booking of a patient removed since belongs to nobody on the list
            out.append({r.at(0).toLongLong(), *name, r.at(1).toDateTime()});
    }
    // SQLite orders Cyrillic by code points (Ё before А): the names are put in order here.
    std::stable_sort(out.begin(), out.end(), [](const Booking &a, const Booking &b) {
        if (const int c = clinic::russianNames().compare(a.name, b.name))
            return c < 0;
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
    qint64 previous = -1;
    for (const Booking &b : bookings) {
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
    for (const Booking &b : bookings)
        booked[clinic::dayCode(clinic::dayOf(b.dt)) + clinic::slotTimeOf(b.dt)].append(b.name);
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        const QString code = clinic::dayCode(day);
        for (const QString &slot : times) {
            const QStringList names = booked.value(code + slot);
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
        if (more.isEmpty())
            return QVariant(have);
        return QVariant(have.isEmpty() ? more : have + QStringLiteral(", ") + more);
    };
    options.missing = QString();
    return session.pivot(QStringLiteral("curpatxls"), QStringLiteral("curxpatxls"), 2, 1, 3, options);
}

} // namespace forms::execproc
