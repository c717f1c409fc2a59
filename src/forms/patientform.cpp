// The patient's rows of a table, the patient's name, and the place of a modal patient's form.
#include "forms/patientform.h"

#include "store/datasession.h"
#include "store/sheetqueries.h"

#include <QWidget>

namespace forms {

store::RowPredicate patientRows(const store::Cursor &table, qint64 patcode)
{
    const int field = table.fieldIndex(QStringLiteral("patcode"));
    return [field, patcode](const store::RowView &row) {
        const QVariant value = row.value(field);
        return !value.isNull() && value.toLongLong() == patcode;
    };
}

void placeOver(QWidget &window, const QWidget &opener)
{
    window.adjustSize();
    const QRect over(opener.mapToGlobal(QPoint(0, 0)), opener.size());
    window.move(over.center() - window.rect().center());
}

QString patientName(store::DataSession &session, qint64 patcode)
{
    const std::optional<store::GuestHeading> patient = store::sheets::guestHeading(session, int(patcode));
    return patient ? patient->name : QString();
}

} // namespace forms
