// What the forms that work for one patient share: the patient's rows of a table, the patient's name for the
// caption, and opening the form for a patient.
#pragma once

#include "framework/appcontext.h"
#include "store/cursor.h"

#include <QString>

#include <memory>

namespace store {
class DataSession;
}

namespace forms {

// Keeps the rows of the table whose `patcode` is the patient's code.
store::RowPredicate patientRows(const store::Cursor &table, qint64 patcode);

// The patient's name without surrounding blanks; empty when there is no such patient.
QString patientName(store::DataSession &session, qint64 patcode);

// Makes the form for the patient, loads it and shows it; a form whose tables cannot be opened goes again.
template<typename Form> Form *openForPatient(qint64 patcode)
{
    auto form = std::make_unique<Form>(patcode);
    form->load();
    Form *shown = form.release();
    framework::showForm(shown);
    return shown;
}

} // namespace forms
