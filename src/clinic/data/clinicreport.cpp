// The report rows of a doctor's month: kept patients by every procedure, with the month's bookings counted in
// the same query, so that the cost follows the kept patients and not the history of bookings.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "store/datasession.h"

namespace clinic {

namespace {

// A field of a stored table under another name, keeping its type and width.
store::FieldDef fieldOf(
    const store::DataSession &session, const QString &table, const QString &field, const QString &as)
{
    const store::TableDef *def = session.database().table(table);
    const int index = def ? def->fieldIndex(field) : -1;
    if (index < 0)
        throw store::Error(
            store::FieldNotFound, QStringLiteral("Поле %1 не найдено в таблице %2.").arg(field, table), field);
    store::FieldDef f = def->fields.at(index);
    f.name = as;
    f.notNull = false;
    f.check.clear();
    return f;
}

// The kept patients first; then their bookings of the month, found through the patient's index of bookings and
// counted per patient and procedure; then every kept patient by every procedure. Dates are stored as yyyy-MM-dd
// and date-times begin with it, so that the texts order as the days do.
const QString kRowsSql
    = QStringLiteral("WITH kept AS (SELECT p.code, p.name, p.passtype,"
                     "   substr(p.begintime, 1, 10) AS begindate, substr(p.endtime, 1, 10) AS enddate"
                     " FROM patients AS p"
                     " WHERE p.code IN (SELECT f.patcode FROM patients_doctors AS f"
                     "   JOIN doctors AS d ON d.code = f.doctcode"
                     "   WHERE f.doctcode = ? AND f.doctdate"
                     "     = (SELECT min(o.doctdate) FROM patients_doctors AS o WHERE o.patcode = f.patcode))"
                     " AND (? BETWEEN substr(p.begintime, 1, 10) AND substr(p.endtime, 1, 10)"
                     "   OR ? BETWEEN substr(p.begintime, 1, 10) AND substr(p.endtime, 1, 10)"
                     "   OR substr(p.begintime, 1, 10) BETWEEN ? AND ?)),"
                     " month AS (SELECT s.patcode, s.proccode, count(*) AS n FROM schedule AS s"
                     "   WHERE s.patcode IN (SELECT code FROM kept) AND s.dt >= ? AND s.dt < ?"
                     "   GROUP BY s.patcode, s.proccode)"
                     " SELECT k.code AS patcode, k.name AS name, k.passtype AS passtype, k.begindate AS begindate,"
                     " k.enddate AS enddate, pr.code AS proccode, pr.name AS procname, coalesce(m.n, 0) AS bookings"
                     " FROM kept AS k"
                     " CROSS JOIN procedures AS pr"
                     " LEFT JOIN month AS m ON m.patcode = k.code AND m.proccode = pr.code"
                     " ORDER BY k.name, k.code, pr.name, pr.code");

} // namespace

store::Cursor &ClinicData::doctorMonthRows(
    const QString &alias, qint64 doctorcode, const QDate &first, const QDate &last) const
{
    const QString from = first.toString(store::codec::dayForm());
    const QString to = last.toString(store::codec::dayForm());
    // Bookings are date-times: the month's are those before the first moment of the day after its last.
    const QString after = last.addDays(1).toString(store::codec::dayForm());
    const QList<store::FieldDef> columns {
        store::FieldDef::integer(QStringLiteral("patcode")),
        fieldOf(session(), QStringLiteral("patients"), QStringLiteral("name"), QStringLiteral("name")),
        fieldOf(session(), QStringLiteral("patients"), QStringLiteral("passtype"), QStringLiteral("passtype")),
        store::FieldDef::date(QStringLiteral("begindate")),
        store::FieldDef::date(QStringLiteral("enddate")),
        store::FieldDef::integer(QStringLiteral("proccode")),
        fieldOf(session(), QStringLiteral("procedures"), QStringLiteral("name"), QStringLiteral("procname")),
        store::FieldDef::integer(QStringLiteral("bookings")),
    };
    return session().query(alias, kRowsSql, {doctorcode, from, to, from, to, from, after}, columns);
}

} // namespace clinic
