// The record toolbar: ten picture buttons that move through the driven table, switch the form between
// viewing and editing, add, save, revert, delete, search, print and close. A form changes single
// operations by deriving its own toolbar and overriding them; each override may call the default.
#pragma once

#include "framework/recordadder.h"
#include "framework/toolbarbuttons.h"
#include "store/cursor.h"

#include <QString>
#include <QWidget>

#include <memory>

class QToolButton;

namespace store {
class DataSession;
class Error;
} // namespace store

namespace framework {

class addoptionrunner;
class kurform;
class TableWindow;

class picbtns : public QWidget
{
    Q_OBJECT
public:
    explicit picbtns(kurform *form);
    ~picbtns() override;

    // Properties a form sets in its definition, or before it initialises the toolbar again.
    bool usercontrolmode = false;
    bool lstarttop = true;
    bool lAutoBuffer = true;
    bool lPromptKey = false;
    bool lNoRptSource = false;
    bool lNoRptScope = false;

    // The toolbar's state that forms read; only the toolbar changes it.
    const bool &EditMode = m_editMode;
    const bool &AddMode = m_addMode;
    const bool &HadError = m_hadError; // set by the error handler; read and cleared by AddRec
    const QString &ParentAlias = m_parentAlias; // the grid relation's tables, set by AddRec, read by UpdateRows
    const QString &ChildAlias = m_childAlias;

    QToolButton *cmdTop;
    QToolButton *cmdPrev;
    QToolButton *cmdNext;
    QToolButton *cmdEnd;
    QToolButton *cmdFind;
    QToolButton *cmdPrint;
    QToolButton *cmdAdd;
    QToolButton *cmdEdit;
    QToolButton *cmdDelete;
    QToolButton *cmdExit;

    kurform *form() const { return m_form; }
    store::DataSession &session() const;
    store::Cursor *driven() const; // nullptr before initialisation or when the table is gone
    // The driven table cannot be written: the database was opened read-only.
    bool drivenReadOnly() const;
    // The driven table is loaded a window at a time: the moves go on past the window's edges through it. The
    // window belongs to the form and outlives the toolbar's use of it; nullptr: the table is loaded whole.
    void setWindow(TableWindow *window) { m_window = window; }

    virtual void Init();
    void InitVars();
    void GetGridRef();
    virtual void ButtonRefresh();
    void NavRefresh();
    virtual void SetAllProp(QWidget *container = nullptr);
    void SetCaption();
    void Navigate(const QString &direction);
    virtual bool AddRec();
    virtual bool UpdateRows();
    virtual void PrintRpt();
    // The toolbar's error handler: the error's detail (when the store raised it) decides the message.
    void Error(int nError, const QString &cMethod, int nLine, const store::Error *detail = nullptr);
    void Destroy();

    // Button clicks (`cmdAdd.Click` and so on).
    virtual void cmdTop_Click();
    virtual void cmdPrev_Click();
    virtual void cmdNext_Click();
    virtual void cmdEnd_Click();
    virtual void cmdFind_Click();
    virtual void cmdPrint_Click();
    virtual void cmdAdd_Click();
    virtual void cmdEdit_Click();
    virtual void cmdDelete_Click();
    virtual void cmdExit_Click();

    // A box that is read when it is left (a date, a number) gives what was typed to its table now, as a
    // click on the save button does: the buttons take no focus from it.
    void finishEditing();

    // The report definition file of a table, beside the database: data/<name>.rpt.
    QString reportPath(const QString &name) const;

protected:
    // The runner of the add-option dialog; a form may hand its own.
    virtual std::unique_ptr<addoptionrunner> makeAddOptionRunner();
    // Appends a record to the cursor, with one field set when a field is named.
    void insertRecord(store::Cursor &cursor, const QString &keyField, const QVariant &keyValue);

private:
    void addKeys(QToolButton **const *buttons);
    void orderFocus();
    bool keyClick(QToolButton *button, int when); // false: not this key's mode, or the button is disabled
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool hasCurrentTable() const;
    void selectDriven();
    void returnToOld();
    RecordAdder::GridLink gridLink(const store::Cursor &current) const;
    void editError(const store::Error &e, const QString &method);

    // The window when the driven table is its table.
    TableWindow *windowOf(const store::Cursor &cursor) const;

    kurform *m_form;
    TableWindow *m_window = nullptr;
    bool m_destroyed = false;
    bool m_focusOrdered = false;
    QList<std::pair<ToolbarKey, QToolButton *>> m_unhandledKeys; // keys the form gets when no control wants them

    bool m_editMode = false;
    bool m_addMode = false;
    bool m_hadError = false;
    QString m_parentAlias;
    QString m_childAlias;

    QString nWorkArea; // alias of the driven table, taken at initialisation
    bool TopFile = false;
    bool EndFile = false;
    bool UseDataEnv = true;
    QString oDataRelation; // "<parent>-><child>" of the data set's first relation
    QString GridRef;
    QString GridAlias;
    int ViewType = 3;
    QString ViewKey;
    QString ParentKey;
    QString OldAlias;
    int OldRec = 0;
    store::Bookmark OldRow; // the row of OldRec by identity: a way back that survives other workstations' changes
    int oldBuffering = 1;
};

} // namespace framework
