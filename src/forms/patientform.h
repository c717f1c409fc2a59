// What the forms that work for one patient share: the patient's rows of a table, the patient's name for the
// caption, and opening the form for a patient.
#pragma once

#include "framework/appcontext.h"
#include "store/cursor.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace store {
class DataSession;
}

namespace forms {

// Keeps the rows of the table whose `patcode` is the patient's code.
store::RowPredicate patientRows(const store::Cursor &table, qint64 patcode);

// The patient's name without surrounding blanks; empty when there is no such patient.
QString patientName(store::DataSession &session, qint64 patcode);

// The bookings of the patients that start after the day, each patient's opened in the session under an alias of
// its own and marked deleted: committing the tables returned removes them. A patient who is no longer kept
// comes to none of them, and the board would count each as a place taken.
QList<store::Cursor *> markLaterBookings(store::DataSession &session, const QList<qint64> &patcodes, const QDate &day);

// Puts a window that is shown alone over the middle of the widget that opened it.
void placeOver(QWidget &window, const QWidget &opener);

// Makes the form for the patient, loads it and shows it; a form whose tables cannot be opened goes again.
// A modal form stands over the middle of the opener, when one is given.
template<typename Form> Form *openForPatient(qint64 patcode, const QWidget *opener = nullptr)
{
    auto form = std::make_unique<Form>(patcode);
    form->load();
    if (opener && form->isModal)
        placeOver(*form, *opener);
    Form *shown = form.release();
    framework::showForm(shown);
    return shown;
}

} // namespace forms
