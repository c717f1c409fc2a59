// The question about unsaved edits and what each of its answers does.
#include "framework/unsavededits.h"

#include "framework/appcontext.h"
#include "framework/kurform.h"
#include "framework/picbtns.h"
#include "framework/prompter.h"
#include "framework/recordsaver.h"
#include "store/datasession.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace framework::unsaved {

namespace {

// Cursors without buffering are passed over: they hold nothing back that a save or a revert could
// act on.
bool anythingPending(const kurform &form)
{
    for (const store::Cursor *c : form.session().cursors())
        if (c->buffering() != store::Buffering::None && c->hasPendingChanges())
            return true;
    return false;
}

} // namespace

picbtns *toolbarOf(const kurform &form)
{
    return form.findChild<picbtns *>();
}

bool holdsEdit(kurform &form)
{
    picbtns *bar = toolbarOf(form);
    if (!bar)
        return false;
    bar->finishEditing();
    return anythingPending(form);
}

bool save(kurform &form)
{
    picbtns *bar = toolbarOf(form);
    if (!bar)
        return true;
    // The count of failed tables is compared with its value from before the save, so failures of
    // earlier saves don't spoil this result.
    const int failedBefore = RecordSaver::failedTables();
    bar->finishEditing();
    // Changes can be pending without edit mode; then the save button would begin a new record, so
    // the rows are updated directly instead.
    if (bar->EditMode)
        bar->cmdAdd_Click(); // the save button while editing, with the form's own steps
    else if (anythingPending(form))
        bar->UpdateRows();
    return !bar->EditMode && !anythingPending(form) && RecordSaver::failedTables() == failedBefore;
}

void discard(kurform &form)
{
    // While viewing, the same button begins an edit, hence the test of the mode. The revert below
    // runs either way, also for a form without a toolbar.
    if (picbtns *bar = toolbarOf(form); bar && bar->EditMode)
        bar->cmdEdit_Click(); // the revert button while editing
    RecordSaver::revertBuffered(form.session(), form.session().aliases());
}

QList<kurform *> openForms()
{
    QList<kurform *> out;
    if (QMdiArea *area = app().mdiArea) {
        for (QMdiSubWindow *sub : area->subWindowList())
            if (auto *form = qobject_cast<kurform *>(sub->widget()); form && !sub->isHidden())
                out << form;
    }
    // A form inside the area is a child of its subwindow and not a top-level widget, so this loop
    // doesn't list it a second time.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<kurform *>(window); form && form->isVisible())
            out << form;
    return out;
}

QString exitQuestion(const QStringList &captions)
{
    QStringList quoted;
    for (const QString &caption : captions)
        quoted << QStringLiteral("«%1»").arg(caption);
    if (quoted.size() == 1)
        return QStringLiteral("Не сохранены изменения в окне %1. Сохранить их перед выходом?").arg(quoted.front());
    return QStringLiteral("Не сохранены изменения в окнах: %1. Сохранить их перед выходом?")
        .arg(quoted.join(QStringLiteral(", ")));
}

QString closeQuestion(const QString &caption)
{
    return QStringLiteral("Не сохранены изменения в окне «%1». Сохранить их перед закрытием окна?").arg(caption);
}

bool settle(const QList<kurform *> &forms, const QString &question)
{
    // Guarded pointers, because the question and the forms' own save steps may let a form be
    // destroyed meanwhile; one that is gone is skipped.
    QList<QPointer<kurform>> holding;
    for (kurform *form : forms)
        if (form && holdsEdit(*form))
            holding << form;
    if (holding.isEmpty())
        return true;
    const Answer answer
        = prompter().ask(question, QStringLiteral("Внимание!"), Buttons::SaveDiscardCancel, Icon::Warning);
    if (answer == Answer::Save) {
        bool allSaved = true;
        // A failed save doesn't stop the loop: the remaining forms are still saved, but the result
        // is false and the caller must not go on.
        for (const QPointer<kurform> &form : holding)
            if (form && !save(*form))
                allSaved = false;
        return allSaved;
    }
    if (answer == Answer::Discard) {
        for (const QPointer<kurform> &form : holding)
            if (form)
                discard(*form);
        return true;
    }
    return false;
}

bool anyFormHoldsEdit()
{
    for (kurform *form : openForms())
        if (holdsEdit(*form))
            return true;
    return false;
}

bool settleBeforeExit()
{
    const QList<kurform *> forms = openForms();
    QStringList captions;
    for (kurform *form : forms)
        if (holdsEdit(*form))
            captions << form->Caption();
    // With no captions the question's text would name no window, but settle finds nothing held and
    // returns true before asking.
    return settle(forms, exitQuestion(captions));
}

bool closeAll()
{
    bool all = true;
    // The list is copied into guarded pointers first, since closing one form may destroy others in
    // it.
    QList<QPointer<kurform>> forms;
    for (kurform *form : openForms())
        forms << form;
    for (const QPointer<kurform> &form : std::as_const(forms)) {
        if (!form)
            continue;
        // A form in the area is closed through its subwindow, so that the frame goes with it. A
        // refusal is remembered and the other forms are still closed.
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        if (!(sub ? sub->close() : form->close()))
            all = false;
    }
    return all;
}

} // namespace framework::unsaved
