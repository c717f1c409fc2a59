// Typed reads of stored data for the board and its rules, over SQLite: range seeks on the tables' indexes,
// values bound, stored text forms decoded here and nowhere above.
#include "store/queries.h"

#include "store/codec.h"
#include "store/sqlite/changelog.h"
#include "store/sqlite/sql.h"

#include <QSqlError>
#include <QSqlQuery>

namespace store {

namespace {

// Only blanks (U+0020) at the end are cut; leading and inner ones, tabs and other white space
// stay. For "AB  " the count goes from 4 to 2 and the first two characters are returned; a text of
// blanks alone gives an empty one. Here only the patient's name passes through it; the other names
// go out as stored.
QString trimmedRight(const QString &text)
{
    int n = int(text.size());
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

// Reads the first column of the first row. A count(*) without GROUP BY yields one row even when
// nothing matches, so the 0 at the end serves only a statement that gives no row.
int countOf(const QSqlDatabase &db, const QString &statement, const QVariantList &params)
{
    sql::KeptQuery q(db, statement, params);
    return q.next() ? q.value(0).toInt() : 0;
}

// The order of these names is a contract with bookingsOf, which reads the values by position: a
// column added or moved here needs the same change there.
const QString BookingColumns = QStringLiteral("dt, proccode, execcode, patcode, length, money");

// Expects a query that selects BookingColumns and has not been stepped yet, and reads it to its
// end. Rows keep the order of the statement; a null in a number column reads as 0, so a null in
// money reads as false.
QList<StoredBooking> bookingsOf(sql::KeptQuery &q)
{
    QList<StoredBooking> out;
    while (q.next()) {
        StoredBooking b;
        b.dt = codec::dateTimeOf(q.value(0));
        b.proccode = q.value(1).toInt();
        b.execcode = q.value(2).toInt();
        b.patcode = q.value(3).toInt();
        b.length = q.value(4).toInt();
        b.money = q.value(5).toInt() != 0;
        out.append(b);
    }
    return out;
}

} // namespace

// Both days are included: the upper bound is the day after the last one, itself left out, so a
// start at any time of the last day still falls below it. Slots without bookings give no entry.
QList<SlotCount> Queries::slotCounts(int execcode, int proccode, const QDate &first, const QDate &last) const
{
    // Grouped by the stored start, so that the seek along (execcode, proccode, dt) needs no sort; starts of one
    // minute fall into one slot below.
    sql::KeptQuery q(m_db,
        QStringLiteral("SELECT dt, count(*) FROM main.schedule WHERE execcode = ? AND proccode = ? AND dt >= ? "
                       "AND dt < ? GROUP BY dt"),
        {execcode, proccode, codec::dayText(first), codec::dayText(last.addDays(1))});
    QList<SlotCount> out;
    while (q.next()) {
        const QString dt = q.value(0).toString();
        const QDate day = codec::dayOf(dt);
        const QString slot = codec::slotOf(dt);
        const int n = q.value(1).toInt();
        // Only the latest entry is compared, which is enough as long as the starts arrive in
        // ascending order, as the walk along the index gives them. Two bookings at 08:00:00 and
        // one at 08:00:30 come as two rows and leave as one slot 08:00 with a count of 3.
        if (!out.isEmpty() && out.last().day == day && out.last().slot == slot)
            out.last().count += n;
        else
            out.append({day, slot, n});
    }
    return out;
}

// The slot is a whole minute, taken from its second 0 to its second 59 with both ends included, so
// a booking stored at 09:30:15 counts for 09:30. The other slot reads set their bounds the same
// way.
int Queries::patientAtSlot(int patcode, int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return countOf(m_db,
        QStringLiteral("SELECT count(*) FROM main.schedule WHERE execcode = ? AND proccode = ? AND dt >= ? "
                       "AND dt <= ? AND patcode = ?"),
        {execcode, proccode, codec::slotText(day, slot, 0), codec::slotText(day, slot, 59), patcode});
}

// Counts across all procedures of the executor, so the result is never below what pairAtSlot gives
// for one of them on the same data.
int Queries::executorAtSlot(int execcode, const QDate &day, const QString &slot) const
{
    return countOf(m_db,
        QStringLiteral("SELECT count(*) FROM main.schedule WHERE execcode = ? AND dt >= ? AND dt <= ?"),
        {execcode, codec::slotText(day, slot, 0), codec::slotText(day, slot, 59)});
}

int Queries::pairAtSlot(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    return countOf(m_db,
        QStringLiteral("SELECT count(*) FROM main.schedule WHERE execcode = ? AND proccode = ? AND dt >= ? "
                       "AND dt <= ?"),
        {execcode, proccode, codec::slotText(day, slot, 0), codec::slotText(day, slot, 59)});
}

// Takes in every executor and every date, past ones too, and promises no order.
QList<QDateTime> Queries::patientStarts(int patcode, int proccode) const
{
    sql::KeptQuery q(
        m_db, QStringLiteral("SELECT dt FROM main.schedule WHERE patcode = ? AND proccode = ?"), {patcode, proccode});
    QList<QDateTime> out;
    while (q.next())
        out.append(codec::dateTimeOf(q.value(0)));
    return out;
}

QList<StoredBooking> Queries::patientDay(int patcode, const QDate &day) const
{
    sql::KeptQuery q(m_db,
        QStringLiteral("SELECT %1 FROM main.schedule WHERE patcode = ? AND dt >= ? AND dt < ?").arg(BookingColumns),
        {patcode, codec::dayText(day), codec::dayText(day.addDays(1))});
    return bookingsOf(q);
}

// Counts the procedure's bookings with all executors together.
int Queries::procedureDay(int proccode, const QDate &day) const
{
    return countOf(m_db, QStringLiteral("SELECT count(*) FROM main.schedule WHERE proccode = ? AND dt >= ? AND dt < ?"),
        {proccode, codec::dayText(day), codec::dayText(day.addDays(1))});
}

// The inner join drops a booking whose patient code has no row in patients, so the list can be
// shorter than the count from pairAtSlot. Patients of the same name follow in the order their
// bookings were stored.
QList<CellBooking> Queries::cellBookings(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    sql::KeptQuery q(m_db,
        QStringLiteral("SELECT p.name, p.endtime, p.passtype, s.length, s.money FROM main.schedule s "
                       "JOIN main.patients p ON p.code = s.patcode WHERE s.execcode = ? AND s.proccode = ? "
                       "AND s.dt >= ? AND s.dt <= ? ORDER BY p.name, s.rowid"),
        {execcode, proccode, codec::slotText(day, slot, 0), codec::slotText(day, slot, 59)});
    QList<CellBooking> out;
    while (q.next()) {
        CellBooking b;
        b.name = q.value(0).toString();
        b.voucherEnd = codec::dateTimeOf(q.value(1));
        b.passtype = q.value(2).toString();
        b.length = q.value(3).toInt();
        b.money = q.value(4).toInt() != 0;
        out.append(b);
    }
    return out;
}

// The first half gives all bookings of the patient, whatever the executor, day or time; the days
// and the slot narrow only the second half, the executor's bookings with other patients. The test
// patcode <> ? keeps the halves apart, so that UNION ALL repeats no booking.
QList<StoredBooking> Queries::seriesBookings(
    int patcode, int execcode, const QDate &first, const QDate &last, const std::optional<QString> &slot) const
{
    // Two indexed reads rather than one OR over the whole table; the slot time is compared along the
    // executor's index, whose entries hold the start.
    QVariantList params {patcode, execcode, codec::dayText(first), codec::dayText(last.addDays(1)), patcode};
    QString atSlot;
    if (slot) {
        // Positions in substr count from 1: in "2024-03-05 09:30:00" the five characters from the
        // 12th are "09:30".
        atSlot = QStringLiteral(" AND substr(dt, 12, 5) = ?");
        // Placeholders are bound by position, and the slot's is the last in the statement, so its
        // value must be added after the others.
        params << *slot;
    }
    sql::KeptQuery q(m_db,
        QStringLiteral("SELECT %1 FROM main.schedule WHERE patcode = ? UNION ALL SELECT %1 FROM main.schedule "
                       "WHERE execcode = ? AND dt >= ? AND dt < ? AND patcode <> ?%2")
            .arg(BookingColumns, atSlot),
        params);
    return bookingsOf(q);
}

QList<TimetableEntry> Queries::timetables(const QList<QPair<int, int>> &pairs) const
{
    QList<TimetableEntry> out;
    // VALUES with no rows is not valid SQL, so an empty list must not reach the statement.
    if (pairs.isEmpty())
        return out;
    // The pairs as a table of bound values joined to the timetable's pair index: one statement for the board.
    QStringList rows;
    QVariantList params;
    for (const auto &pair : pairs) {
        rows << QStringLiteral("(?, ?)");
        // Each pair takes two bound values, so a long list counts against SQLite's limit on
        // variables in one statement.
        params << pair.first << pair.second;
    }
    // A pair given twice would bring its timetable rows twice; DISTINCT folds them. With the rowid
    // among the columns, two stored rows that are otherwise equal both stay.
    sql::KeptQuery q(m_db,
        QStringLiteral("WITH pairs (execcode, proccode) AS (VALUES %1) SELECT DISTINCT g.rowid, g.execcode, "
                       "g.proccode, g.fromdate, g.begintime, g.length FROM pairs p JOIN main.graphics g "
                       "ON g.execcode = p.execcode AND g.proccode = p.proccode "
                       "ORDER BY g.execcode, g.proccode, g.fromdate, g.rowid")
            .arg(rows.join(QStringLiteral(", "))),
        params);
    while (q.next()) {
        TimetableEntry e;
        e.order = q.value(0).toLongLong();
        e.execcode = q.value(1).toInt();
        e.proccode = q.value(2).toInt();
        e.fromdate = codec::dayOf(q.value(3));
        e.begintime = q.value(4).toString();
        e.length = q.value(5).toInt();
        out.append(e);
    }
    return out;
}

// Without a patient this lists every executor and procedure pair; with one, only pairs whose
// procedure is prescribed to them. A procedure prescribed twice gives its pairs twice, since
// nothing folds the rows here.
QList<ExecutorProcedure> Queries::pairs(std::optional<int> patcode) const
{
    QString statement = QStringLiteral(
        "SELECT e.code, e.name, p.code, p.name, p.peoples FROM main.executors_procedures ep "
        "JOIN main.executors e ON e.code = ep.execcode JOIN main.procedures p ON p.code = ep.proccode ");
    QVariantList params;
    if (patcode) {
        statement
            += QStringLiteral("JOIN main.patients_procedures pp ON pp.proccode = ep.proccode AND pp.patcode = ? ");
        params << *patcode;
    }
    statement += QStringLiteral("ORDER BY e.name, p.name, ep.rowid");
    // The alias pp exists only when the patient's join was added, so its sort key may be added
    // only then.
    if (patcode)
        statement += QStringLiteral(", pp.rowid");
    sql::KeptQuery q(m_db, statement, params);
    QList<ExecutorProcedure> out;
    while (q.next()) {
        ExecutorProcedure ep;
        ep.execcode = q.value(0).toInt();
        ep.execname = q.value(1).toString();
        ep.proccode = q.value(2).toInt();
        ep.procname = q.value(3).toString();
        ep.peoples = q.value(4).toInt();
        out.append(ep);
    }
    return out;
}

std::optional<ProcedureTerms> Queries::procedure(int proccode) const
{
    sql::KeptQuery q(
        m_db, QStringLiteral("SELECT frequency, peoples, nomoney FROM main.procedures WHERE code = ?"), {proccode});
    if (!q.next())
        return std::nullopt;
    ProcedureTerms t;
    t.frequency = q.value(0).toString();
    t.peoples = q.value(1).toInt();
    // A null keeps the default of the field, where toInt would turn it into 0.
    if (!q.value(2).isNull())
        t.nomoney = q.value(2).toInt();
    return t;
}

std::optional<PatientVoucher> Queries::patient(int patcode) const
{
    sql::KeptQuery q(
        m_db, QStringLiteral("SELECT name, begintime, endtime, passtype FROM main.patients WHERE code = ?"), {patcode});
    if (!q.next())
        return std::nullopt;
    return PatientVoucher {trimmedRight(q.value(0).toString()), codec::dateTimeOf(q.value(1)),
        codec::dateTimeOf(q.value(2)), q.value(3).toString()};
}

// When the procedure is prescribed to the patient more than once, the row with the lowest rowid
// decides.
std::optional<PrescriptionTerms> Queries::prescription(int patcode, int proccode) const
{
    sql::KeptQuery q(m_db,
        QStringLiteral("SELECT frequency, proccount FROM main.patients_procedures WHERE patcode = ? AND proccode = ? "
                       "ORDER BY rowid LIMIT 1"),
        {patcode, proccode});
    if (!q.next())
        return std::nullopt;
    return PrescriptionTerms {q.value(0).toString(), q.value(1).toInt()};
}

qint64 Queries::tableVersion(const QString &table) const
{
    return changelog::version(m_db, table);
}

Cursor &valuesTable(
    DataSession &session, const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    // The rows go into a staging table one bound statement each, then become the work table in one query.
    const QSqlDatabase db = session.connection();
    const QString staging = sql::quoted(alias + QStringLiteral("_rows"));
    // The three lists are filled in one pass, so column, name and mark at the same place belong to
    // the same field.
    QStringList columns, names, marks;
    for (const FieldDef &f : fields) {
        columns << sql::quoted(f.name) + QLatin1Char(' ') + sql::columnType(f.type);
        names << sql::quoted(f.name);
        marks << QStringLiteral("?");
    }
    // A failed insert below throws before the staging table is dropped; a table left that way
    // would make the CREATE fail on the next call with this alias.
    sql::exec(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(staging));
    sql::exec(db, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(staging, columns.join(QStringLiteral(", "))));
    QSqlQuery insert(db);
    const QString statement
        = QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(staging, marks.join(QStringLiteral(", ")));
    if (!insert.prepare(statement))
        throw Error(sql::resultOf(insert.lastError(), statement));
    for (const QVariantList &row : rows) {
        // The loop follows the fields, not the row: a row that is too short gives invalid values
        // for the missing places, and surplus values are ignored.
        for (int i = 0; i < fields.size(); ++i)
            insert.bindValue(i, toStored(fields.at(i), row.value(i)));
        if (!insert.exec())
            throw Error(sql::resultOf(insert.lastError(), statement));
    }
    // Resets the insert before the table is dropped, since SQLite refuses to drop a table while a
    // statement on the connection is still active.
    insert.finish();
    // Sorting by rowid keeps the order of the given rows, as they were inserted one after another
    // into an empty table.
    Cursor &out = session.query(alias,
        QStringLiteral("SELECT %1 FROM temp.%2 ORDER BY rowid").arg(names.join(QStringLiteral(", ")), staging), {},
        fields);
    sql::exec(db, QStringLiteral("DROP TABLE temp.%1").arg(staging));
    return out;
}

} // namespace store
