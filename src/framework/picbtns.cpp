// The record toolbar widget: its buttons, initialisation, the enabling rules and the clicks. Saving, adding,
// printing, navigation and the widgets' edit mode are parts of their own that the overridable operations call.
#include "framework/picbtns.h"

#include "framework/addoptionrunner.h"
#include "framework/dialogrunner.h"
#include "framework/editmodewidgets.h"
#include "framework/errlog.h"
#include "framework/kurform.h"
#include "framework/prompter.h"
#include "framework/recordadder.h"
#include "framework/recordgrid.h"
#include "framework/recordnavigation.h"
#include "framework/recordsaver.h"
#include "framework/reportprinter.h"
#include "framework/searchform.h"
#include "framework/toolbarbuttons.h"
#include "framework/toolbarerror.h"
#include "framework/toolbaricons.h"
#include "store/datasession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>

namespace framework {

namespace {

// Builds the ten buttons and steers one session table through them, its alias taken by Init and
// selected again before each refresh. A click or a key ends in a virtual cmd*_Click, which moves,
// changes or saves through the session and then refreshes the buttons. m_editMode is the shared
// switch: it decides what the add and edit buttons do, which controls accept input and which keys
// count. Init has to run before driven() finds a table, and Destroy, fired by the form's closing
// signal, drops unsaved edits and undoes the buffering that Init turned on.
const QString attention = QStringLiteral("Внимание!");

} // namespace

picbtns::picbtns(kurform *form) : QWidget(form), m_form(form)
{
    setObjectName(QStringLiteral("Picbtns1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    // The position in this array is the button's number: clicks[] below, makeToolbarButton() and
    // toolbarKeys() are indexed by it, so a button moved here has to move in all of them.
    QToolButton **buttons[ToolbarButtonCount]
        = {&cmdTop, &cmdPrev, &cmdNext, &cmdEnd, &cmdFind, &cmdPrint, &cmdAdd, &cmdEdit, &cmdDelete, &cmdExit};
    // These point to virtual functions, so a click made through them reaches the override of a
    // form's own toolbar, although the table is filled in the base constructor.
    void (picbtns::*clicks[ToolbarButtonCount])() = {&picbtns::cmdTop_Click, &picbtns::cmdPrev_Click,
        &picbtns::cmdNext_Click, &picbtns::cmdEnd_Click, &picbtns::cmdFind_Click, &picbtns::cmdPrint_Click,
        &picbtns::cmdAdd_Click, &picbtns::cmdEdit_Click, &picbtns::cmdDelete_Click, &picbtns::cmdExit_Click};
    for (int i = 0; i < ToolbarButtonCount; ++i) {
        QToolButton *b = *buttons[i] = makeToolbarButton(this, layout, i);
        // A save reads the box being typed in first: a click takes no focus from it. An error a button's
        // handler does not handle itself goes to the error handler here, in the handler.
        connect(b, &QToolButton::clicked, this,
            guarded(
                QStringLiteral("picbtns.%1.Click").arg(b->objectName()), [this, click = clicks[i], add = b == cmdAdd] {
                    if (add)
                        finishEditing();
                    (this->*click)();
                }));
    }
    layout->addStretch();
    SetCaption();
    if (m_form)
        addKeys(buttons);

    if (m_form)
        connect(m_form, &kurform::closing, this, &picbtns::Destroy);
}

// Needs a form, since the shortcuts and the event filter are attached to it; the constructor calls
// it only when there is one.
void picbtns::addKeys(QToolButton **const *buttons)
{
    // A key works anywhere in the form and clicks its button, so that it goes by the click's rules: nothing
    // happens while the button is disabled. Esc is taken only when no control of the form wants it (an open
    // cell editor, a dropped list): it comes to the form as an unhandled key, never from another window.
    for (int i = 0; i < ToolbarButtonCount; ++i) {
        QToolButton *b = *buttons[i];
        for (const ToolbarKey &k : toolbarKeys(i)) {
            // Qt offers a shortcut its key before the focused control sees it. Esc therefore gets
            // no QShortcut and waits in m_unhandledKeys for eventFilter().
            if (k.keys == QKeySequence(Qt::Key_Escape)) {
                m_unhandledKeys.append({k, b});
                continue;
            }
            auto *shortcut = new QShortcut(k.keys, m_form);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            shortcut->setObjectName(b->objectName() + QStringLiteral("Key"));
            // The button is the connection's context, so the connection goes with it. The key's
            // mode is copied into the lambda because one button may have different keys for
            // viewing and editing.
            connect(shortcut, &QShortcut::activated, b, [this, b, when = k.when] { keyClick(b, when); });
        }
    }
    if (!m_unhandledKeys.isEmpty())
        m_form->installEventFilter(this);
}

// Tells by its result whether the key was used, so that eventFilter() can try the next button with
// the same key. A key marked Viewing is refused while m_editMode is true, one marked Editing while
// it is false, and any other value works in both modes.
bool picbtns::keyClick(QToolButton *button, int when)
{
    if ((when == ToolbarKey::Viewing && m_editMode) || (when == ToolbarKey::Editing && !m_editMode))
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return false;
    // Goes through the clicked signal instead of calling the handler, so the key also gets the
    // error guard and, on the add button, finishEditing().
    button->click();
    return true;
}

bool picbtns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The combination includes the modifiers: Shift+Esc does not match an entry for plain Esc.
        const QKeySequence pressed(key->keyCombination());
        for (const auto &[k, button] : std::as_const(m_unhandledKeys)) {
            // Only a key that really clicked is swallowed. If its button is disabled or belongs to
            // the other mode, the search goes on and the form finally handles the key itself.
            if (k.keys == pressed && keyClick(button, k.when))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

picbtns::~picbtns() = default;

// Needs a form: driven() and hasCurrentTable() test m_form before they call here.
store::DataSession &picbtns::session() const
{
    return m_form->session();
}

// Looks the alias up at every call instead of keeping a pointer, so a table closed in the meantime
// gives nullptr and not a dangling cursor.
store::Cursor *picbtns::driven() const
{
    if (!m_form || nWorkArea.isEmpty() || !session().isOpen(nWorkArea))
        return nullptr;
    return &session().cursor(nWorkArea);
}

// Asks about the session's selected table, which need not be the driven one until selectDriven()
// has run.
bool picbtns::hasCurrentTable() const
{
    return m_form && !session().currentAlias().isEmpty() && session().isOpen(session().currentAlias());
}

void picbtns::selectDriven()
{
    if (driven())
        session().select(nWorkArea);
}

void picbtns::finishEditing()
{
    // The buttons take no keyboard focus, so a box that is read when it is left (a date, a number) would
    // still hold what was typed into it when the save reads the buffers: it is read now.
    if (!m_editMode || !m_form)
        return;
    // A line edit outside this form or a read-only one is left alone. Otherwise the signal that
    // leaving the box would send is sent by hand: a date typed just before Save is read although
    // the focus never moves.
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (line && m_form->isAncestorOf(line) && !line->isReadOnly())
        emit line->editingFinished();
}

void picbtns::orderFocus()
{
    // The toolbar stands first on every form, yet a person starts with the record: the buttons go to the end
    // of the form's tab chain, and the first control of the record takes the focus when the form opens.
    QList<QWidget *> chain;
    // The focus chain is a ring, so the walk ends when it comes back to the form. The toolbar's
    // own buttons are left out, as they are placed behind the last control found.
    for (QWidget *w = m_form->nextInFocusChain(); w && w != m_form; w = w->nextInFocusChain()) {
        if (m_form->isAncestorOf(w) && !isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    }
    QWidget *last = chain.isEmpty() ? nullptr : chain.last();
    // Each button is linked behind the one before it, which keeps their order from left to right.
    // With no other control in the form, the first button has nothing to follow and only starts
    // the chain.
    for (QToolButton *b : {cmdTop, cmdPrev, cmdNext, cmdEnd, cmdFind, cmdPrint, cmdAdd, cmdEdit, cmdDelete, cmdExit}) {
        if (last)
            QWidget::setTabOrder(last, b);
        last = b;
    }
    QWidget *focus = QApplication::focusWidget();
    if (focus && m_form->isAncestorOf(focus))
        return;
    for (QWidget *w : std::as_const(chain)) {
        // isHidden() is true only for a control hidden on purpose; isVisible() would be false for
        // all of them while the form itself is not shown yet.
        if (w->isEnabled() && !w->isHidden()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void picbtns::Init()
{
    if (!m_form)
        return;
    // Init may run again on an open form; the tab order and the focus are arranged the first time
    // only, so a later call does not pull the focus away.
    if (!m_focusOrdered) {
        m_focusOrdered = true;
        orderFocus();
    }
    InitVars();
    if (lstarttop && hasCurrentTable()) {
        store::Cursor &c = session().current();
        // With a table loaded in windows, goTop() reaches only the first loaded row, so the first
        // window is brought in before it.
        if (TableWindow *w = windowOf(c); w && w->hasPrevious())
            w->loadFirst();
        c.goTop();
    }
    // The order matters here and after each click: ButtonRefresh() enables delete by mode alone,
    // then NavRefresh() narrows it to whether the table stands on a record.
    ButtonRefresh();
    NavRefresh();
}

void picbtns::InitVars()
{
    ViewKey.clear();
    ParentKey.clear();
    ViewType = 3;
    GridAlias.clear();
    TopFile = false;
    EndFile = false;
    m_addMode = false;
    // Fixes the driven table: whatever is selected now stays the toolbar's table until the next
    // initialisation, even if other code selects another one.
    nWorkArea = hasCurrentTable() ? session().currentAlias() : QString();

    UseDataEnv = m_form->hasDataSet();
    oDataRelation.clear();
    if (UseDataEnv && m_form->hasRelations()) {
        const kurform::RelationInfo r = m_form->firstRelation();
        oDataRelation = r.parentAlias + QStringLiteral("->") + r.childAlias;
    }
    // A table of a database opened read-only is announced, and nothing that would change it is offered.
    const bool readOnly = drivenReadOnly();
    if (readOnly) {
        prompter().notice(QStringLiteral("Эта таблица только для чтения. Вы не можете ее изменить."), 2000);
        m_editMode = false;
    }
    cmdAdd->setEnabled(!readOnly);
    cmdEdit->setEnabled(!readOnly);
    cmdDelete->setEnabled(!readOnly);
    GetGridRef();

    store::Cursor *c = driven();
    // Buffering is left untouched when the form has a data set and lAutoBuffer is off, or when
    // there is no driven table.
    if ((UseDataEnv && !lAutoBuffer) || !c)
        return;
    // Noted before bufferUnbuffered() changes it. Destroy() looks for 1, which means that the
    // table came without buffering and should go back to that.
    oldBuffering = c->buffering() == store::Buffering::None ? 1 : 5;
    if (c->buffering() == store::Buffering::None)
        RecordSaver::bufferUnbuffered(session());
}

// Compares addresses, so a window over one table is never used to move through another.
TableWindow *picbtns::windowOf(const store::Cursor &cursor) const
{
    return m_window && &m_window->table() == &cursor ? m_window : nullptr;
}

bool picbtns::drivenReadOnly() const
{
    return m_form && hasCurrentTable() && session().database().isReadOnly();
}

// Takes the first grid placed directly on the form; one nested in a page or panel is not found.
// GridRef then stays empty, and AddRec() adds without a grid.
void picbtns::GetGridRef()
{
    GridRef.clear();
    for (RecordGrid *grid : m_form->findChildren<RecordGrid *>(Qt::FindDirectChildrenOnly)) {
        GridRef = grid->objectName();
        GridAlias = grid->alias();
        ViewType = 3;
        return;
    }
}

void picbtns::ButtonRefresh()
{
    selectDriven();
    SetAllProp();
    cmdFind->setEnabled(!m_editMode);
    cmdPrint->setEnabled(!m_editMode);
    cmdExit->setEnabled(!m_editMode);
    cmdDelete->setEnabled(!m_editMode && !drivenReadOnly());
    SetCaption();
}

void picbtns::NavRefresh()
{
    m_form->setUpdatesEnabled(false);
    selectDriven();
    store::Cursor *c = driven();
    // The edge flags are worked out afresh only while viewing; during an edit they keep their
    // values, and all four moves are disabled anyway.
    if (!m_editMode && c)
        settleEdges(*c, TopFile, EndFile, windowOf(*c));
    cmdTop->setEnabled(!TopFile && !m_editMode);
    cmdPrev->setEnabled(!TopFile && !m_editMode);
    cmdNext->setEnabled(!EndFile && !m_editMode);
    cmdEnd->setEnabled(!EndFile && !m_editMode);
    if (drivenReadOnly()) {
        // Edit and delete stay as initialisation left them: disabled.
    } else if (m_editMode) {
        // While editing this button is Undo, and an unbuffered table holds nothing to take back.
        cmdEdit->setEnabled(!c || c->buffering() != store::Buffering::None);
    } else {
        // In an empty table, or before the first or past the last record, there is nothing to edit
        // or delete, so both buttons go off.
        const bool onRecord = c && c->recordCount() > 0 && !c->bof() && !c->eof();
        cmdEdit->setEnabled(onRecord);
        cmdDelete->setEnabled(onRecord);
    }
    m_form->setUpdatesEnabled(true);
    m_form->update();
}

// Walks the form's controls recursively and gives each the current mode; a null container means
// the whole form. The toolbar itself is skipped, or its buttons would be switched along with the
// record's controls.
void picbtns::SetAllProp(QWidget *container)
{
    QWidget *root = container ? container : m_form;
    if (!root || root == this)
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(root)) {
        for (int i = 0; i < tabs->count(); ++i)
            SetAllProp(tabs->widget(i));
        return;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(root)) {
        for (int i = 0; i < stack->count(); ++i)
            SetAllProp(stack->widget(i));
        return;
    }
    // A button group is handled as one unit: its buttons follow the mode only under
    // usercontrolmode and otherwise keep the state the form gave them.
    if (isButtonGroup(root) && root != m_form) {
        if (usercontrolmode) {
            for (QAbstractButton *b : root->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                b->setEnabled(m_editMode);
        }
        return;
    }
    for (QWidget *w : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w == this || w->isWindow())
            continue;
        // The returned widget is the one to descend into; null ends this branch.
        if (QWidget *next = applyEditMode(w, m_editMode, usercontrolmode))
            SetAllProp(next);
    }
}

void picbtns::SetCaption()
{
    if (m_editMode) {
        setToolbarPicture(cmdAdd, ToolbarIcons::Save, "save");
        setToolbarPicture(cmdEdit, ToolbarIcons::Undo, "undo");
    } else {
        setToolbarPicture(cmdAdd, ToolbarIcons::New, "new");
        setToolbarPicture(cmdEdit, ToolbarIcons::Edit, "edit");
    }
}

void picbtns::Navigate(const QString &direction)
{
    if (!hasCurrentTable())
        return;
    store::Cursor &c = session().current();
    navigateTable(c, direction, TopFile, EndFile, windowOf(c));
    NavRefresh();
}

void picbtns::cmdTop_Click()
{
    Navigate(QStringLiteral("TOP"));
}

void picbtns::cmdPrev_Click()
{
    Navigate(QStringLiteral("PREV"));
}

void picbtns::cmdNext_Click()
{
    Navigate(QStringLiteral("NEXT"));
}

void picbtns::cmdEnd_Click()
{
    Navigate(QStringLiteral("END"));
}

void picbtns::cmdFind_Click()
{
    if (!hasCurrentTable())
        return;
    {
        searchform dialog(session().current(), m_form);
        DialogRunner::run(dialog);
    }
    // The search may have ended on another record, so the old edge flags no longer hold;
    // NavRefresh() settles them for the new place.
    TopFile = false;
    EndFile = false;
    NavRefresh();
}

// Saves while editing and adds while viewing. When AddRec() returns false the handler leaves
// before the mode flips, so a refused add keeps the form in viewing.
void picbtns::cmdAdd_Click()
{
    try {
        if (m_editMode) {
            UpdateRows();
        } else if (!AddRec()) {
            return;
        }
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("cmdAdd.Click"), __LINE__, &e);
    }
    m_editMode = !m_editMode;
    // True only when the flip has just entered editing, which tells an add from a plain edit;
    // cmdEdit_Click() sets it to false.
    m_addMode = m_editMode;
    TopFile = false;
    try {
        ButtonRefresh();
        NavRefresh();
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("cmdAdd.Click"), __LINE__, &e);
    }
}

void picbtns::editError(const store::Error &e, const QString &method)
{
    // The edit button's own handler: the same rules, no title of its own.
    m_hadError = true;
    tellToolbarError(prompter(), e.number(), method, e.line(), &e, QString());
}

// Starts an edit while viewing and reverts while editing. The revert also serves a begun add,
// because AddRec() fills the same OldAlias and OldRow.
void picbtns::cmdEdit_Click()
{
    if (!hasCurrentTable())
        return;
    try {
        if (m_editMode) {
            // With a data set only the remembered table and the grid's are reverted, without one
            // every open table. The way back comes afterwards, when the rows are as they were
            // before the edit.
            RecordSaver::revertBuffered(
                session(), UseDataEnv ? QStringList {OldAlias, GridAlias} : session().aliases());
            returnToOld();
        } else {
            OldAlias = session().currentAlias();
            OldRec = session().current().recNo();
            OldRow = session().current().bookmark();
        }
    } catch (const store::Error &e) {
        editError(e, QStringLiteral("cmdEdit.Click"));
    }
    m_editMode = !m_editMode;
    m_addMode = false;
    try {
        ButtonRefresh();
        NavRefresh();
    } catch (const store::Error &e) {
        editError(e, QStringLiteral("cmdEdit.Click"));
    }
}

void picbtns::cmdDelete_Click()
{
    if (!hasCurrentTable())
        return;
    const Answer answer = prompter().ask(
        QStringLiteral("Вы хотите удалить эту запись?"), attention, Buttons::YesNoDefaultNo, Icon::Question);
    if (answer != Answer::Yes)
        return;
    try {
        store::Cursor &c = session().current();
        c.deleteCurrent();
        if (UpdateRows()) {
            // Asked for again, since UpdateRows() can be overridden and may leave another table
            // selected. The move off the deleted row waits for a successful save.
            store::Cursor &now = session().current();
            moveAfterDeletion(now, windowOf(now));
        }
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("cmdDelete.Click"), __LINE__, &e);
    }
    try {
        ButtonRefresh();
        NavRefresh();
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("cmdDelete.Click"), __LINE__, &e);
    }
}

void picbtns::cmdExit_Click()
{
    // In an MDI area the subwindow frame is closed, which closes the form with it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_form->parentWidget()))
        sub->close();
    else
        m_form->close();
}

bool picbtns::UpdateRows()
{
    // Both aliases are empty until AddRec() has added through a grid.
    return RecordSaver(session(), prompter()).save(m_parentAlias, m_childAlias);
}

std::unique_ptr<addoptionrunner> picbtns::makeAddOptionRunner()
{
    return std::make_unique<addoptionrunner>();
}

void picbtns::insertRecord(store::Cursor &cursor, const QString &keyField, const QVariant &keyValue)
{
    RecordAdder::insertRecord(cursor, keyField, keyValue);
}

void picbtns::returnToOld()
{
    if (OldAlias.isEmpty() || !session().isOpen(OldAlias))
        return;
    session().select(OldAlias);
    store::Cursor &c = session().cursor(OldAlias);
    // The edit or the add began past the last record, or its row is gone: the top.
    if (!OldRow.isValid() || !c.goTo(OldRow))
        c.goTop();
}

bool picbtns::AddRec()
{
    if (!hasCurrentTable())
        return false;
    store::Cursor &c = session().current();
    // The place is noted before the adder moves the cursor, so that a failed or undone add can
    // return to it.
    OldAlias = c.alias();
    OldRec = c.recNo();
    OldRow = c.bookmark();
    try {
        RecordAdder adder(session(), prompter(), m_form);
        if (GridRef.isEmpty()) {
            if (!adder.addWithoutGrid(c, lPromptKey))
                m_hadError = true;
        } else {
            const RecordAdder::GridLink link = gridLink(c);
            m_childAlias = link.childAlias;
            m_parentAlias = link.parentAlias;
            // The runner is passed as a factory that calls the virtual makeAddOptionRunner(), so a
            // form's own runner is used and is made only if the adder asks for one.
            if (!adder.addWithGrid(c, link, [this] { return makeAddOptionRunner(); }))
                return false;
        }
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("AddRec"), __LINE__, &e);
    }
    // Two failures meet here: a false from addWithoutGrid() and a store error reported through
    // Error(). The flag is cleared before going back, or the next add would fail too.
    if (m_hadError) {
        m_hadError = false;
        returnToOld();
        return false;
    }
    return true;
}

// Starts from the selected table as parent and the grid's as child. A relation in the data set
// replaces both and supplies the keys; without one, an open child table lends its current order as
// the tag.
RecordAdder::GridLink picbtns::gridLink(const store::Cursor &current) const
{
    RecordAdder::GridLink link;
    link.parentAlias = current.alias();
    link.childAlias = GridAlias;
    if (UseDataEnv && m_form->hasRelations()) {
        const kurform::RelationInfo r = m_form->firstRelation();
        link.parentAlias = r.parentAlias;
        link.parentKeyField = r.parentKeyField;
        link.parentKey = r.parentKey;
        link.childAlias = r.childAlias;
        link.childTag = r.childTag;
    } else if (!link.childAlias.isEmpty() && session().isOpen(link.childAlias)) {
        link.childTag = session().cursor(link.childAlias).order();
    }
    return link;
}

QString picbtns::reportPath(const QString &name) const
{
    return ReportPrinter::reportPath(session().database(), name);
}

void picbtns::cmdPrint_Click()
{
    // True means the table's own report was shown; otherwise PrintRpt() lets the user pick one.
    if (hasCurrentTable() && ReportPrinter(session(), m_form).previewTableReport(session().current()))
        return;
    PrintRpt();
}

void picbtns::PrintRpt()
{
    if (hasCurrentTable())
        ReportPrinter(session(), m_form).pickAndPreview(session().current());
}

void picbtns::Error(int nError, const QString &cMethod, int nLine, const store::Error *detail)
{
    m_hadError = true;
    tellToolbarError(prompter(), nError, cMethod, nLine, detail, attention);
}

void picbtns::Destroy()
{
    if (!m_form || m_destroyed)
        return;
    // Set first, so a second closing signal does not revert or unbuffer again.
    m_destroyed = true;
    store::DataSession &s = session();
    // Edits not yet saved are dropped before the buffering is taken off below, which deals only
    // with unchanged tables.
    if (UseDataEnv)
        RecordSaver::revertBuffered(s, m_form->dataSetAliases());
    // An empty status tip clears the hint that a control of the form may have left in the status
    // bar.
    QStatusTipEvent clear {QString()};
    QApplication::sendEvent(m_form, &clear);
    selectDriven();
    if ((!UseDataEnv || lAutoBuffer) && oldBuffering == 1)
        RecordSaver::unbufferUnchanged(s);
}

} // namespace framework
