// The patient's rows of a table and the patient's name.
#include "forms/patientform.h"

#include "store/datasession.h"
#include "store/sheetqueries.h"

namespace forms {

store::RowPredicate patientRows(const store::Cursor &table, qint64 patcode)
{
    const int field = table.fieldIndex(QStringLiteral("patcode"));
    return [field, patcode](const store::RowView &row) {
        const QVariant value = row.value(field);
        return !value.isNull() && value.toLongLong() == patcode;
    };
}

QString patientName(store::DataSession &session, qint64 patcode)
{
    const std::optional<store::GuestHeading> patient = store::sheets::guestHeading(session, int(patcode));
    return patient ? patient->name : QString();
}

} // namespace forms
