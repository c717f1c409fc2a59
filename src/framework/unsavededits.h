// Edits that a form holds and has not saved, and the question asked before they could be lost: when the
// program ends and when the form closes. The answer saves through the form's own save, reverts, or keeps
// everything as it was.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace framework {

class kurform;
class picbtns;

namespace unsaved {

// The form's record toolbar, when it carries one.
picbtns *toolbarOf(const kurform &form);

// The form holds an edit: a buffered table of a form with a toolbar has pending changes, what is typed in the
// box with the focus included (it is read into its table first). Editing with nothing changed loses nothing.
// Forms without a toolbar store their own changes as they act or as they close.
bool holdsEdit(kurform &form);

// Saves as the form's save button does (the form's own steps and the save's questions included). True when
// afterwards the form is viewing, nothing of its set is pending and no table of the save failed.
bool save(kurform &form);

// Reverts as the form's revert button does, and whatever of its set is still pending.
void discard(kurform &form);

// Every form open in the main window's area or alone, in the order of the area's windows.
QList<kurform *> openForms();

QString exitQuestion(const QStringList &captions);
QString closeQuestion(const QString &caption);

// Asks the question about the forms (nothing when none holds an edit) and acts on the answer. True when they
// may go: nothing was held, all of it was saved, or the user chose not to save. False after "Отмена" or
// after a save that failed: the forms stay as they are.
bool settle(const QList<kurform *> &forms, const QString &question);

bool anyFormHoldsEdit();

// Before the program ends: the forms that hold edits, named by their captions.
bool settleBeforeExit();

// Closes every open form as through its window (what a form stores as it goes is stored); true when all went.
bool closeAll();

} // namespace unsaved

} // namespace framework
