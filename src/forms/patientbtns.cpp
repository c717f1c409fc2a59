// patientbtns: find with the list of patients, add with the patients form's defaults and focus, and the save
// that commits every pending row of a table whose current row is deleted, and a deleted patient's later bookings.
#include "forms/patientbtns.h"

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/foundlist.h"
#include "forms/frmpatients.h"
#include "forms/patientform.h"
#include "forms/tablecommit.h"
#include "framework/addoptionrunner.h"
#include "framework/prompter.h"
#include "framework/recordgrid.h"
#include "store/datasession.h"
#include "store/sheetqueries.h"

#include <QLineEdit>

#include <optional>

namespace forms {

namespace {

// Tells the toolbar which of the dialog's choices was taken; a prescription needs a patient to belong to.
class OptionRunner : public framework::addoptionrunner
{
public:
    OptionRunner(int &option, bool hasPatient) : m_option(option), m_hasPatient(hasPatient) { }
    void RunAddForm() override
    {
        addoptionrunner::RunAddForm();
        if (AddOption == 2 && !m_hasPatient) {
            framework::prompter().ask(
                QStringLiteral("Нет пациента, которому назначить процедуру."), QStringLiteral("Внимание!"));
            AddOption = 0;
        }
        m_option = AddOption;
    }

private:
    int &m_option;
    bool m_hasPatient;
};

} // namespace

patientbtns::patientbtns(frmpatients *form) : picbtns(form), m_patients(form)
{
    usercontrolmode = true;
}

std::unique_ptr<framework::addoptionrunner> patientbtns::makeAddOptionRunner()
{
    return std::make_unique<OptionRunner>(m_option, m_patients->currentPatient().has_value());
}

void patientbtns::cmdFind_Click()
{
    picbtns::cmdFind_Click();
    showFoundList(*this, m_patients->listColumns(), m_patients->Caption(), m_patients);
}

bool patientbtns::AddRec()
{
    m_option = 0;
    if (!picbtns::AddRec())
        return false;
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
    // The framework commits a deleted current row alone and leaves the table's other changes pending: rows
    // marked deleted before it would stay in the buffer. Here such a table is committed whole first,
    // overwriting; a failure is left to the framework's save, which says why and reverts the table.
    store::DataSession &s = session();
    const QString entry = s.currentAlias();
    for (const QString &alias : s.aliases()) {
        store::Cursor &c = s.cursor(alias);
        if (c.buffering() == store::Buffering::None || !c.isCurrentDeleted() || !c.hasPendingChanges())
            continue;
        store::Transaction t(s);
        if (!t.result())
            continue;
        if (!ParentAlias.isEmpty() && alias.compare(ChildAlias, Qt::CaseInsensitive) == 0 && s.isOpen(ParentAlias))
            (void)s.cursor(ParentAlias)
                .commit(store::Overwrite::No); // the parent before its children, as the framework does
        if (c.commit(store::Overwrite::Yes))
            t.end();
    }
    if (!entry.isEmpty() && s.isOpen(entry))
        s.select(entry);

    // A patient deleted with the toolbar: once the row is gone from the file, the patient's bookings after the
    // working date go too, as when a voucher expires.
    std::optional<qint64> deleted;
    if (s.isOpen(clinic::table::patients) && s.cursor(clinic::table::patients).isCurrentDeleted())
        deleted = s.cursor(clinic::table::patients).value(QStringLiteral("code")).toLongLong();
    const bool saved = picbtns::UpdateRows();
    if (saved && deleted && !store::sheets::guestHeading(s, int(*deleted))) {
        const QString current = s.currentAlias();
        const QList<store::Cursor *> later = markLaterBookings(s, {*deleted}, clinic::globals().fromdate);
        commitTables(s, later); // a booking another workstation changed meanwhile keeps them all
        for (store::Cursor *c : later)
            s.close(c->alias());
        if (!current.isEmpty() && s.isOpen(current))
            s.select(current);
    }
    return saved;
}

} // namespace forms
