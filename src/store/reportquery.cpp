// The report rows of a doctor's month: kept patients by every procedure, with the month's bookings counted in
// the same grouped query, so that the cost follows the kept patients and not the history of bookings.
#include "store/reportquery.h"

#include "store/datasession.h"

namespace store {

namespace {

// A field of a stored table under another name, keeping its type and width.
FieldDef fieldOf(const DataSession &session, const QString &table, const QString &field, const QString &as)
{
    const TableDef *def = session.database().table(table);
    const int index = def ? def->fieldIndex(field) : -1;
    if (index < 0)
        throw Error(FieldNotFound, QStringLiteral("Поле %1 не найдено в таблице %2.").arg(field, table), field);
    FieldDef f = def->fields.at(index);
    f.name = as;
    f.notNull = false;
    f.check.clear();
    return f;
}

// Dates are stored as yyyy-MM-dd and date-times begin with it, so that the texts order as the days do.
const QString kStoredDay = QStringLiteral("yyyy-MM-dd");

const QString kRowsSql = QStringLiteral(
    "SELECT p.code AS patcode, p.name AS name, p.passtype AS passtype,"
    " substr(p.begintime, 1, 10) AS begindate, substr(p.endtime, 1, 10) AS enddate,"
    " pr.code AS proccode, pr.name AS procname, count(s.dt) AS bookings"
    " FROM main.patients AS p"
    " CROSS JOIN main.procedures AS pr"
    " LEFT JOIN main.schedule AS s ON s.patcode = p.code AND s.proccode = pr.code AND s.dt >= ? AND s.dt < ?"
    " WHERE p.code IN (SELECT f.patcode FROM main.patients_doctors AS f"
    "   JOIN main.doctors AS d ON d.code = f.doctcode"
    "   WHERE f.doctcode = ? AND f.doctdate"
    "     = (SELECT min(o.doctdate) FROM main.patients_doctors AS o WHERE o.patcode = f.patcode))"
    " AND (? BETWEEN substr(p.begintime, 1, 10) AND substr(p.endtime, 1, 10)"
    "   OR ? BETWEEN substr(p.begintime, 1, 10) AND substr(p.endtime, 1, 10)"
    "   OR substr(p.begintime, 1, 10) BETWEEN ? AND ?)"
    " GROUP BY p.code, pr.code"
    " ORDER BY p.name, p.code, pr.name, pr.code");

} // namespace

Cursor &doctorMonthRows(
    DataSession &session, const QString &alias, qint64 doctorcode, const QDate &first, const QDate &last)
{
    const QString from = first.toString(kStoredDay);
    const QString to = last.toString(kStoredDay);
    // Bookings are date-times: the month's are those before the first moment of the day after its last.
    const QString after = last.addDays(1).toString(kStoredDay);
    const QList<FieldDef> columns {
        FieldDef::integer(QStringLiteral("patcode")),
        fieldOf(session, QStringLiteral("patients"), QStringLiteral("name"), QStringLiteral("name")),
        fieldOf(session, QStringLiteral("patients"), QStringLiteral("passtype"), QStringLiteral("passtype")),
        FieldDef::date(QStringLiteral("begindate")),
        FieldDef::date(QStringLiteral("enddate")),
        FieldDef::integer(QStringLiteral("proccode")),
        fieldOf(session, QStringLiteral("procedures"), QStringLiteral("name"), QStringLiteral("procname")),
        FieldDef::integer(QStringLiteral("bookings")),
    };
    return session.query(alias, kRowsSql, {from, after, doctorcode, from, to, from, to}, columns);
}

} // namespace store
