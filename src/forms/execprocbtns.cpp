// execprocbtns: the timetables form's own enabling, edit, add and save, and its refresh after every click.
#include "forms/execprocbtns.h"

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/frmexecproc.h"
#include "framework/prompter.h"
#include "framework/recordsaver.h"
#include "store/datasession.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace forms {

namespace {
const QString kParent = QStringLiteral("parent");
const QString kChild = QStringLiteral("child");
} // namespace

execprocbtns::execprocbtns(frmexecproc *form) : picbtns(form), m_execproc(form)
{
    usercontrolmode = true;
}

void execprocbtns::SetAllProp(QWidget *container)
{
    picbtns::SetAllProp(container);
    if (container)
        return; // a member walked on the way; the two additions belong to the walk over the whole form
    // The working date is for viewing: it is where copies go and what the calendar sets.
    m_execproc->txtNewDate->setReadOnly(EditMode);
    m_execproc->cmdCalendar->setEnabled(!EditMode);
}

bool execprocbtns::AddRec()
{
    if (!picbtns::AddRec())
        return false;
    store::Cursor &pairs = m_execproc->pairs();
    store::Cursor &rows = m_execproc->graphics();
    if (pairs.rowState() == store::RowState::Appended) {
        m_execproc->Tag = kParent; // a blank pair
        return true;
    }
    if (rows.rowState() != store::RowState::Appended)
        return true;
    if (pairs.visibleOrdinal() < 0) {
        // No pair to give the row to: nothing is added.
        rows.revertCurrent();
        session().select(pairs.alias());
        return false;
    }
    // A row of the current pair's version that begins on the working date.
    const QDate fromdate = clinic::globals().fromdate;
    rows.setValue(QStringLiteral("execcode"), pairs.value(QStringLiteral("execcode")));
    rows.setValue(QStringLiteral("proccode"), pairs.value(QStringLiteral("proccode")));
    rows.setValue(QStringLiteral("fromdate"), fromdate);
    m_execproc->showVersion(fromdate);
    m_execproc->Tag = kChild;
    return true;
}

bool execprocbtns::UpdateRows()
{
    // The framework's save, but a table whose current row is a pending deletion is committed whole, overwriting:
    // deletions marked in the grid go together with the grid's other changes.
    framework::RecordSaver saver(session(), framework::prompter());
    saver.setDeletedCurrent(framework::RecordSaver::DeletedCurrent::WholeTable);
    return saver.save(ParentAlias, ChildAlias);
}

void execprocbtns::cmdTop_Click()
{
    picbtns::cmdTop_Click();
    m_execproc->Refresh();
}

void execprocbtns::cmdPrev_Click()
{
    picbtns::cmdPrev_Click();
    m_execproc->Refresh();
}

void execprocbtns::cmdNext_Click()
{
    picbtns::cmdNext_Click();
    m_execproc->Refresh();
}

void execprocbtns::cmdEnd_Click()
{
    picbtns::cmdEnd_Click();
    m_execproc->Refresh();
}

void execprocbtns::cmdFind_Click()
{
    picbtns::cmdFind_Click();
    m_execproc->Refresh();
}

void execprocbtns::cmdAdd_Click()
{
    if (EditMode) {
        m_execproc->finishGridEditing();
        // A pair without its executor or procedure, or one given already, stays in the edit to be put right.
        if (!m_execproc->pairCanBeSaved())
            return;
    }
    picbtns::cmdAdd_Click();
    if (EditMode) {
        if (m_execproc->Tag == kParent)
            m_execproc->cboExecutor->setFocus();
        else if (m_execproc->Tag == kChild)
            m_execproc->focusBeginTime();
    }
    m_execproc->Tag.clear();
    m_execproc->Refresh();
}

void execprocbtns::cmdEdit_Click()
{
    picbtns::cmdEdit_Click();
    // Editing never changes an existing pair's executor or procedure.
    m_execproc->cboExecutor->setEnabled(false);
    m_execproc->cboProcedure->setEnabled(false);
    m_execproc->Refresh();
}

void execprocbtns::cmdDelete_Click()
{
    picbtns::cmdDelete_Click();
    m_execproc->Refresh();
}

} // namespace forms
