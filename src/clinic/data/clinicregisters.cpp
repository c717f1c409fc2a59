// The clinic's reads of the registers, their links and the timetables.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "clinic/tables.h"
#include "store/datasession.h"
#include "store/query.h"

#include <QStringList>

namespace clinic {

// Reads the rows of every version for the given pairs, sorted by executor, procedure, from date
// and then stored order. A pair without a timetable simply gives no rows.
QList<TimetableEntry> ClinicData::timetables(const QList<QPair<int, int>> &pairs) const
{
    QList<TimetableEntry> out;
    // Without pairs the VALUES list would be empty, which is not valid SQL.
    if (pairs.isEmpty())
        return out;
    // The pairs as a table of bound values joined to the timetable's pair index: one statement for the board.
    // The values are typed, so that they compare with the integer codes on every engine.
    QStringList rows;
    QVariantList params;
    // Placeholders and values grow together and must keep the same order: the pairs (3, 7) and (3,
    // 9) give two rows of text and the values 3, 7, 3, 9.
    for (const auto &pair : pairs) {
        rows << QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER))");
        params << pair.first << pair.second;
    }
    const QString order = store::storedOrder(QStringLiteral("g"));
    // DISTINCT drops the copies that arise when the caller names a pair twice. The stored order is
    // among the selected columns, so two separate timetable rows with equal contents both remain.
    store::Query q(session(),
        QStringLiteral("WITH pairs (execcode, proccode) AS (VALUES %1) SELECT DISTINCT %2, g.execcode, "
                       "g.proccode, g.fromdate, g.begintime, g.length FROM pairs p JOIN graphics g "
                       "ON g.execcode = p.execcode AND g.proccode = p.proccode "
                       "ORDER BY g.execcode, g.proccode, g.fromdate, %2")
            .arg(rows.join(QStringLiteral(", ")), order),
        params);
    while (q.next()) {
        TimetableEntry e;
        e.order = q.value(0).toLongLong();
        e.execcode = q.value(1).toInt();
        e.proccode = q.value(2).toInt();
        e.fromdate = stored::dayOf(q.value(3));
        e.begintime = q.value(4).toString();
        e.length = q.value(5).toInt();
        out.append(e);
    }
    return out;
}

// Lists the executor and procedure pairs, for a patient only those whose procedure is prescribed
// to them. The inner joins leave out a pair whose executor or procedure row is gone. Nothing
// removes repeats: a procedure prescribed twice brings each of its pairs twice.
QList<ExecutorProcedure> ClinicData::pairs(std::optional<int> patcode) const
{
    QString statement
        = QStringLiteral("SELECT e.code, e.name, p.code, p.name, p.peoples FROM executors_procedures ep "
                         "JOIN executors e ON e.code = ep.execcode JOIN procedures p ON p.code = ep.proccode ");
    QVariantList params;
    // The join text and its value are added under the same condition, so the statement never has a
    // placeholder without a value.
    if (patcode) {
        statement += QStringLiteral("JOIN patients_procedures pp ON pp.proccode = ep.proccode AND pp.patcode = ? ");
        params << *patcode;
    }
    statement += QStringLiteral("ORDER BY e.name, p.name, ") + store::storedOrder(QStringLiteral("ep"));
    // The alias `pp` exists only when the join was added, so it may be named in the order only
    // then. It settles the order of rows repeated by several prescriptions.
    if (patcode)
        statement += QStringLiteral(", ") + store::storedOrder(QStringLiteral("pp"));
    store::Query q(session(), statement, params);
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

std::optional<ProcedureTerms> ClinicData::procedure(int proccode) const
{
    store::Query q(
        session(), QStringLiteral("SELECT frequency, peoples, nomoney FROM procedures WHERE code = ?"), {proccode});
    if (!q.next())
        return std::nullopt;
    ProcedureTerms t;
    t.frequency = q.value(0).toString();
    t.peoples = q.value(1).toInt();
    // A stored 0 and an empty field are kept apart: only the empty one leaves `nomoney` unset.
    if (!q.value(2).isNull())
        t.nomoney = q.value(2).toInt();
    return t;
}

std::optional<PatientVoucher> ClinicData::patient(int patcode) const
{
    store::Query q(
        session(), QStringLiteral("SELECT name, begintime, endtime, passtype FROM patients WHERE code = ?"), {patcode});
    if (!q.next())
        return std::nullopt;
    // Only trailing blanks are cut from the name, so leading ones survive; the voucher's type is
    // returned as stored.
    return PatientVoucher {stored::trimmedRight(q.value(0).toString()), stored::momentOf(q.value(1)),
        stored::momentOf(q.value(2)), q.value(3).toString()};
}

// When the same procedure is prescribed more than once, the first row in stored order decides and
// the others are ignored.
std::optional<PrescriptionTerms> ClinicData::prescription(int patcode, int proccode) const
{
    store::Query q(session(),
        QStringLiteral("SELECT frequency, proccount FROM patients_procedures WHERE patcode = ? AND proccode = ? "
                       "ORDER BY %1 LIMIT 1")
            .arg(store::storedOrder(QStringLiteral("patients_procedures"))),
        {patcode, proccode});
    if (!q.next())
        return std::nullopt;
    return PrescriptionTerms {q.value(0).toString(), q.value(1).toInt()};
}

// The table's name goes into the text because SQL cannot bind an identifier. Both ends of the name
// are trimmed here, unlike in patient().
QList<NamedRow> ClinicData::names(const QString &table) const
{
    // The table's name is one of the program's own, never a typed one.
    store::Query q(session(),
        QStringLiteral("SELECT code, name FROM %1 AS r ORDER BY %2")
            .arg(table, store::storedOrder(QStringLiteral("r"))));
    QList<NamedRow> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString().trimmed()});
    return out;
}

bool ClinicData::pairStored(qint64 execcode, qint64 proccode) const
{
    store::Query q(session(),
        QStringLiteral("SELECT count(*) FROM executors_procedures WHERE execcode = ? AND proccode = ?"),
        {execcode, proccode});
    // An aggregate without GROUP BY gives one row even when nothing matches, so the count itself
    // must be tested, not just the presence of a row.
    return q.next() && q.value(0).toLongLong() > 0;
}

// Without `fromdate` the rows of all versions come back together in stored order, not grouped by
// date; the caller can tell them apart by the date in each row.
QList<TimetableRow> ClinicData::savedTimetable(
    qint64 execcode, qint64 proccode, const std::optional<QDate> &fromdate) const
{
    QVariantList params {execcode, proccode};
    QString ofVersion;
    // The condition's placeholder comes last in the statement, so its value is appended after the
    // two codes.
    if (fromdate) {
        ofVersion = QStringLiteral(" AND fromdate = ?");
        params << stored::day(*fromdate);
    }
    store::Query q(session(),
        QStringLiteral("SELECT begintime, length, fromdate FROM graphics AS g WHERE execcode = ? AND proccode = ?%1 "
                       "ORDER BY %2")
            .arg(ofVersion, store::storedOrder(QStringLiteral("g"))),
        params);
    QList<TimetableRow> out;
    // The begin time is filled to its field's width, whereas timetables() returns it as stored.
    while (q.next())
        out.append({stored::filled(q.value(0), kBegintimeWidth), q.value(1).toInt(), stored::dayOf(q.value(2))});
    return out;
}

// Counts the pairs that lack a timetable row, so an empty table of pairs gives true. Coalesce is
// needed because in SQL NULL = NULL is not true: without it a pair with an empty code would never
// find its timetable.
bool ClinicData::everyPairHasTimetable() const
{
    // Two rows have the same pair key exactly when their codes agree; an empty code keys like 0.
    store::Query q(session(),
        QStringLiteral("SELECT count(*) FROM executors_procedures AS ep WHERE NOT EXISTS (SELECT 1 FROM graphics AS g "
                       "WHERE coalesce(g.execcode, 0) = coalesce(ep.execcode, 0) "
                       "AND coalesce(g.proccode, 0) = coalesce(ep.proccode, 0))"));
    return !q.next() || q.value(0).toLongLong() == 0;
}

} // namespace clinic
