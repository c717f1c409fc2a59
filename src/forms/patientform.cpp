// The patient's rows of a table, the patient's name, the bookings of patients who go, and the place of a
// modal patient's form.
#include "forms/patientform.h"

#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "store/datasession.h"

#include <QDateTime>
#include <QWidget>

namespace forms {

// The field index is looked up once, not for every row. Null is tested separately because it
// converts to 0 and would otherwise match a `patcode` of 0.
store::RowPredicate patientRows(const store::Cursor &table, qint64 patcode)
{
    const int field = table.fieldIndex(QStringLiteral("patcode"));
    return [field, patcode](const store::RowView &row) {
        const QVariant value = row.value(field);
        return !value.isNull() && value.toLongLong() == patcode;
    };
}

// Opens one cursor per patient, named by the code (17 gives `curlater17`), and only marks its rows
// deleted. The caller commits or reverts the cursors returned; no codes give an empty list.
QList<store::Cursor *> markLaterBookings(store::DataSession &session, const QList<qint64> &patcodes, const QDate &day)
{
    QList<store::Cursor *> tables;
    // Midnight after `day`: a booking at 18:00 on `day` itself lies before it and stays.
    const QDateTime after(day.addDays(1), QTime(0, 0));
    for (const qint64 code : patcodes) {
        store::Cursor &later = session.open(clinic::table::schedule,
            store::StoredRange {QStringLiteral("schedule_patient_dt"), {code}, after, {}},
            QStringLiteral("curlater%1").arg(code));
        // Table buffering must be on before the loop, so that the deletions of many rows stay
        // pending together.
        later.setBuffering(store::Buffering::OptimisticTable);
        later.goTop();
        // The loop ends because a row marked deleted is no longer found by goTop.
        while (!later.eof()) {
            later.deleteCurrent();
            later.goTop();
        }
        tables.append(&later);
    }
    return tables;
}

// The size is settled first, as the centring depends on it. For an opener of 800 by 600 at (100,
// 100) and a window of 400 by 300, the centres (499, 399) and (199, 149) put the window at (300,
// 250).
void placeOver(QWidget &window, const QWidget &opener)
{
    window.adjustSize();
    const QRect over(opener.mapToGlobal(QPoint(0, 0)), opener.size());
    window.move(over.center() - window.rect().center());
}

QString patientName(store::DataSession &session, qint64 patcode)
{
    const std::optional<clinic::GuestHeading> patient = clinic::ClinicData(session).guestHeading(int(patcode));
    return patient ? patient->name : QString();
}

} // namespace forms
