// The stretches of guests: their bounds found along the code's index, both tables read again for each.
#include "forms/patientwindow.h"

#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "store/datasession.h"

namespace forms {

namespace {

store::StoredRange codeRange(const QString &index, std::optional<qint64> lo, std::optional<qint64> hi)
{
    return store::StoredRange {index, {}, lo ? QVariant(*lo) : QVariant(), hi ? QVariant(*hi) : QVariant()};
}

const QString kPatientsCode = QStringLiteral("patients_code");
const QString kPrescriptionsPatcode = QStringLiteral("patients_procedures_patcode");

} // namespace

PatientWindow::PatientWindow(store::DataSession &session, int rows) : m_session(session), m_rows(std::max(1, rows))
{
}

store::StoredRange PatientWindow::noPatients()
{
    return codeRange(kPatientsCode, 0, 0);
}

store::StoredRange PatientWindow::noPrescriptions()
{
    return codeRange(kPrescriptionsPatcode, 0, 0);
}

store::StoredRange PatientWindow::patientRange() const
{
    return codeRange(kPatientsCode, m_lo, m_hi);
}

store::StoredRange PatientWindow::prescriptionRange() const
{
    return codeRange(kPrescriptionsPatcode, m_lo, m_hi);
}

store::Cursor &PatientWindow::patients() const
{
    return m_session.cursor(clinic::table::patients);
}

store::Cursor &PatientWindow::prescriptions() const
{
    return m_session.cursor(clinic::table::patients_procedures);
}

const store::Cursor &PatientWindow::table() const
{
    return patients();
}

void PatientWindow::load(std::optional<qint64> lo, std::optional<qint64> hi)
{
    m_lo = lo;
    m_hi = hi;
    m_whole = false;
    // The prescriptions first: the patients' next move sets their key range over the rows read.
    prescriptions().setStoredRange(prescriptionRange());
    patients().setStoredRange(patientRange());
}

void PatientWindow::loadFirst()
{
    load(std::nullopt, clinic::ClinicData(m_session).guestCodeAfter(std::nullopt, m_rows));
}

std::optional<qint64> PatientWindow::lowerBound(std::optional<qint64> to, int count) const
{
    const clinic::ClinicData data(m_session);
    if (count <= 0)
        return to;
    // Open downwards when no guest stands below the stretch: its first guest is then the first of all.
    if (!data.guestCodeBefore(to, count))
        return std::nullopt;
    return data.guestCodeBefore(to, count - 1);
}

void PatientWindow::loadLast()
{
    load(lowerBound(std::nullopt, m_rows), std::nullopt);
}

bool PatientWindow::loadNext()
{
    if (!hasNext())
        return false;
    const clinic::ClinicData data(m_session);
    if (!data.guestCodeAfter(m_hi, 0)) {
        // The guests after the stretch are gone: it reaches to the last guest from now on.
        load(m_lo, std::nullopt);
        return false;
    }
    load(m_hi, data.guestCodeAfter(m_hi, m_rows));
    return true;
}

bool PatientWindow::loadPrevious()
{
    if (!hasPrevious())
        return false;
    const clinic::ClinicData data(m_session);
    if (!data.guestCodeBefore(m_lo, 0)) {
        load(std::nullopt, m_hi);
        return false;
    }
    load(lowerBound(m_lo, m_rows), m_lo);
    return true;
}

bool PatientWindow::loadAround(qint64 code)
{
    const int before = m_rows / 2;
    load(lowerBound(code, before), clinic::ClinicData(m_session).guestCodeAfter(code, m_rows - before));
    return patients().seek(code);
}

void PatientWindow::loadWhole()
{
    m_lo.reset();
    m_hi.reset();
    m_whole = true;
    prescriptions().setStoredRange(std::nullopt);
    patients().setStoredRange(std::nullopt);
}

} // namespace forms
