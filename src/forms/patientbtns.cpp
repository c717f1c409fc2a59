// patientbtns: find with the list of patients, add with the patients form's defaults and focus, and the save
// that commits every pending row of a table whose current row is deleted, a deleted patient's later bookings
// with the patient.
#include "forms/patientbtns.h"

#include "clinic/data/clinicdata.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/foundlist.h"
#include "forms/frmpatients.h"
#include "forms/patientform.h"
#include "forms/patientwindow.h"
#include "framework/addoptionrunner.h"
#include "framework/prompter.h"
#include "framework/recordgrid.h"
#include "framework/recordsaver.h"
#include "store/datasession.h"

#include <QLineEdit>

#include <functional>
#include <optional>

namespace forms {

namespace {

// Tells the toolbar which of the dialog's choices was taken; a prescription needs a patient to belong to.
class OptionRunner : public framework::addoptionrunner
{
public:
    OptionRunner(int &option, bool hasPatient, std::function<void()> patientChosen)
        : m_option(option), m_hasPatient(hasPatient), m_patientChosen(std::move(patientChosen))
    {
    }
    void RunAddForm() override
    {
        addoptionrunner::RunAddForm();
        if (AddOption == 2 && !m_hasPatient) {
            framework::prompter().ask(
                QStringLiteral("Нет пациента, которому назначить процедуру."), QStringLiteral("Внимание!"));
            AddOption = 0;
        }
        m_option = AddOption;
        if (AddOption == 1)
            m_patientChosen();
    }

private:
    int &m_option;
    bool m_hasPatient;
    std::function<void()> m_patientChosen;
};

} // namespace

patientbtns::patientbtns(frmpatients *form) : picbtns(form), m_patients(form)
{
    usercontrolmode = true;
}

std::unique_ptr<framework::addoptionrunner> patientbtns::makeAddOptionRunner()
{
    return std::make_unique<OptionRunner>(
        m_option, m_patients->currentPatient().has_value(), [this] { toLastStretch(); });
}

store::Cursor &patientbtns::patients() const
{
    return session().cursor(clinic::table::patients);
}

void patientbtns::toLastStretch()
{
    PatientWindow &w = m_patients->window();
    if (!w.hasNext())
        return;
    m_beforeAdd = m_patients->currentPatient();
    w.loadLast();
    patients().goBottom();
}

void patientbtns::backFromLastStretch()
{
    const std::optional<qint64> code = std::exchange(m_beforeAdd, std::nullopt);
    if (!code || m_patients->currentPatient() == code)
        return;
    if (!m_patients->window().loadAround(*code))
        patients().goTop();
    NavRefresh();
}

void patientbtns::cmdFind_Click()
{
    // The search weighs every guest, and the list shows every guest the search leaves: both tables are read
    // whole for it, and stay so while its filter holds.
    PatientWindow &w = m_patients->window();
    if (!w.isWhole() && session().isOpen(clinic::table::patients)) {
        const std::optional<int> code = m_patients->currentPatient();
        w.loadWhole();
        if (code)
            patients().seek(*code);
    }
    picbtns::cmdFind_Click();
    showFoundList(*this, m_patients->listColumns(), m_patients->Caption(), m_patients);
    if (!session().isOpen(clinic::table::patients) || patients().hasFilter())
        return;
    // Every guest is shown again: back to the stretch of the guest the list left current.
    if (const std::optional<int> code = m_patients->currentPatient()) {
        w.loadAround(*code);
    } else {
        w.loadFirst();
        patients().goTop();
    }
    NavRefresh();
}

void patientbtns::cmdEdit_Click()
{
    const bool reverting = EditMode;
    picbtns::cmdEdit_Click();
    if (reverting)
        backFromLastStretch();
}

bool patientbtns::AddRec()
{
    m_option = 0;
    m_beforeAdd.reset();
    if (!picbtns::AddRec()) {
        backFromLastStretch();
        return false;
    }
    if (m_option == 1) {
        m_patients->newPatient();
        m_patients->Tag = QStringLiteral("parent");
    } else if (m_option == 2) {
        m_patients->Tag = QStringLiteral("child");
    }
    return true;
}

void patientbtns::cmdAdd_Click()
{
    // A new patient saved stays current in the last stretch.
    if (EditMode)
        m_beforeAdd.reset();
    picbtns::cmdAdd_Click();
    if (EditMode) {
        if (m_patients->Tag == QLatin1String("parent"))
            m_patients->txtName->setFocus();
        else if (m_patients->Tag == QLatin1String("child"))
            m_patients->grdProcedures->setFocus();
    }
    m_patients->Tag.clear();
}

bool patientbtns::UpdateRows()
{
    // The framework's save, but a table whose current row is deleted is committed whole, overwriting: rows
    // marked deleted before it would stay in the buffer. A patient deleted with the toolbar takes the
    // bookings after the working date, as when a voucher expires, in the patient's own savepoint: both are
    // stored or neither.
    store::DataSession &s = session();
    framework::RecordSaver saver(s, framework::prompter());
    saver.setDeletedCurrent(framework::RecordSaver::DeletedCurrent::WholeTable);
    QList<store::Cursor *> later;
    if (s.isOpen(clinic::table::patients) && s.cursor(clinic::table::patients).isCurrentDeleted()) {
        const qint64 code = s.cursor(clinic::table::patients).value(QStringLiteral("code")).toLongLong();
        const QDate fromdate = clinic::globals().fromdate;
        const QString current = s.currentAlias();
        // As stored when the user agreed: a booking another workstation changes before the commit keeps them.
        later = markLaterBookings(s, {code}, fromdate);
        if (!current.isEmpty() && s.isOpen(current))
            s.select(current);
        saver.setAlongside(
            clinic::table::patients,
            [&s, &later, code, fromdate] { return deleteLaterBookings(s, later, code, fromdate); },
            std::vector<store::Cursor *>(later.cbegin(), later.cend()));
    }
    const bool saved = saver.save(ParentAlias, ChildAlias);
    if (!later.isEmpty()) {
        const QString current = s.currentAlias();
        for (store::Cursor *c : std::as_const(later))
            s.close(c->alias());
        if (!current.isEmpty() && s.isOpen(current))
            s.select(current);
    }
    return saved;
}

std::optional<QString> patientbtns::deleteLaterBookings(
    store::DataSession &s, const QList<store::Cursor *> &later, qint64 patcode, const QDate &fromdate)
{
    const QString changed = QStringLiteral(
        "Записи пациента на процедуры после рабочей даты изменены другим пользователем. Пациент не удален.");
    for (store::Cursor *c : later) {
        const store::Result r = c->commit(store::Overwrite::No);
        if (r.number == store::ChangedByOther)
            return changed;
        if (!r)
            return QStringLiteral("Ошибка при обновлении таблицы: ") + framework::RecordSaver::failureText(r);
    }
    // Under the commit's lock: a booking made since they were read would hold a place of nobody's.
    if (!clinic::ClinicData(s).guestBookingsFrom(int(patcode), fromdate.addDays(1)).isEmpty())
        return changed;
    return std::nullopt;
}

} // namespace forms
