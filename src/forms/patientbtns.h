// patientbtns: the record toolbar of the patients form. Find shows the patients in a read-only list after the
// search; add gives a new patient the voucher of today and the focus to the name, a new prescription the focus
// to the grid; saving a table whose current row is deleted takes all of the table's pending changes with it, and
// a patient deleted takes the patient's bookings after the working date. The guests are read a stretch at a
// time: a search reads them whole, a new patient is added in the last stretch.
#pragma once

#include "framework/picbtns.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace forms {

class frmpatients;

class patientbtns : public framework::picbtns
{
    Q_OBJECT
public:
    explicit patientbtns(frmpatients *form);

    void cmdFind_Click() override;
    void cmdAdd_Click() override;
    void cmdEdit_Click() override;
    bool AddRec() override;
    bool UpdateRows() override;

protected:
    std::unique_ptr<framework::addoptionrunner> makeAddOptionRunner() override;

private:
    // Inside the deleted patient's savepoint: commits the bookings marked deleted and checks that no later one
    // is left; the message when they cannot go.
    static std::optional<QString> deleteLaterBookings(
        store::DataSession &s, const QList<store::Cursor *> &later, qint64 patcode, const QDate &fromdate);

    store::Cursor &patients() const;
    // A new patient's code comes after every other: the last stretch is read first, and the guest current
    // before is remembered to come back to when the add is reverted or fails.
    void toLastStretch();
    void backFromLastStretch();

    frmpatients *m_patients;
    int m_option = 0; // what the add dialog chose last: 1 a patient, 2 a prescription
    std::optional<qint64> m_beforeAdd; // the guest current before a new patient moved the stretch
};

} // namespace forms
