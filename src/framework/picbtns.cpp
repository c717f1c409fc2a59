// The record toolbar: initialisation, the state and enabling rules, navigation and the button clicks,
// the save with its conflict handling, the add with its dialogs, print and the error handler.
#include "framework/picbtns.h"

#include "framework/addoptionrunner.h"
#include "framework/dialogrunner.h"
#include "framework/editmodewidgets.h"
#include "framework/kurform.h"
#include "framework/prompter.h"
#include "framework/recordadder.h"
#include "framework/recordgrid.h"
#include "framework/recordsaver.h"
#include "framework/reportprinter.h"
#include "framework/searchform.h"
#include "framework/toolbaricons.h"
#include "store/datasession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolButton>

namespace framework {

namespace {

const QString attention = QStringLiteral("Внимание!");

QToolButton *makeButton(QWidget *bar, const QString &name, const QString &tip, const QString &status)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setStatusTip(status);
    // Picture-only buttons are named for assistive technology by what their tip says.
    b->setAccessibleName(tip);
    b->setAccessibleDescription(status);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setFocusPolicy(Qt::NoFocus);
    bar->layout()->addWidget(b);
    return b;
}

} // namespace

picbtns::picbtns(kurform *form) : QWidget(form), m_form(form)
{
    setObjectName(QStringLiteral("Picbtns1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    cmdTop = makeButton(
        this, QStringLiteral("cmdTop"), QStringLiteral("Первая запись"), QStringLiteral("Идти в начало таблицы"));
    cmdPrev = makeButton(
        this, QStringLiteral("cmdPrev"), QStringLiteral("Пред. запись"), QStringLiteral("Идти к предыдущей записи"));
    cmdNext = makeButton(
        this, QStringLiteral("cmdNext"), QStringLiteral("След. запись"), QStringLiteral("Идти к следующей записи"));
    cmdEnd = makeButton(
        this, QStringLiteral("cmdEnd"), QStringLiteral("Последняя запись"), QStringLiteral("Идти в конец таблицы"));
    layout->addSpacing(8);
    cmdFind
        = makeButton(this, QStringLiteral("cmdFind"), QStringLiteral("Найти записи"), QStringLiteral("Поиск записей"));
    cmdPrint = makeButton(this, QStringLiteral("cmdPrint"), QStringLiteral("Печать"), QStringLiteral("Печать отчета"));
    layout->addSpacing(8);
    cmdAdd = makeButton(this, QStringLiteral("cmdAdd"), QStringLiteral("Добавить / сохранить запись"),
        QStringLiteral("Добавить новую запись / Сохранить изменения"));
    cmdEdit = makeButton(this, QStringLiteral("cmdEdit"), QStringLiteral("Изменить / отменить изменения"),
        QStringLiteral("Изменить существующую запись / Отменить изменения"));
    cmdDelete = makeButton(this, QStringLiteral("cmdDelete"), QStringLiteral("Удалить запись"),
        QStringLiteral("Удалить существующую запись"));
    layout->addSpacing(8);
    cmdExit = makeButton(this, QStringLiteral("cmdExit"), QStringLiteral("Выход"), QStringLiteral("Выход из формы"));
    layout->addStretch();

    setPicture(cmdTop, ToolbarIcons::Top, QStringLiteral("top"));
    setPicture(cmdPrev, ToolbarIcons::Prev, QStringLiteral("prev"));
    setPicture(cmdNext, ToolbarIcons::Next, QStringLiteral("next"));
    setPicture(cmdEnd, ToolbarIcons::End, QStringLiteral("end"));
    setPicture(cmdFind, ToolbarIcons::Find, QStringLiteral("find"));
    setPicture(cmdPrint, ToolbarIcons::Print, QStringLiteral("print"));
    setPicture(cmdDelete, ToolbarIcons::Delete, QStringLiteral("delete"));
    setPicture(cmdExit, ToolbarIcons::Exit, QStringLiteral("exit"));
    SetCaption();

    connect(cmdTop, &QToolButton::clicked, this, [this] { cmdTop_Click(); });
    connect(cmdPrev, &QToolButton::clicked, this, [this] { cmdPrev_Click(); });
    connect(cmdNext, &QToolButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdEnd, &QToolButton::clicked, this, [this] { cmdEnd_Click(); });
    connect(cmdFind, &QToolButton::clicked, this, [this] { cmdFind_Click(); });
    connect(cmdPrint, &QToolButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdAdd, &QToolButton::clicked, this, [this] {
        finishEditing();
        cmdAdd_Click();
    });
    connect(cmdEdit, &QToolButton::clicked, this, [this] { cmdEdit_Click(); });
    connect(cmdDelete, &QToolButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdExit, &QToolButton::clicked, this, [this] { cmdExit_Click(); });
    if (m_form)
        connect(m_form, &kurform::closing, this, &picbtns::Destroy);
}

picbtns::~picbtns() = default;

store::DataSession &picbtns::session() const
{
    return m_form->session();
}

store::Cursor *picbtns::driven() const
{
    if (!m_form || nWorkArea.isEmpty() || !session().isOpen(nWorkArea))
        return nullptr;
    return &session().cursor(nWorkArea);
}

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
    if (!EditMode || !m_form)
        return;
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (line && m_form->isAncestorOf(line) && !line->isReadOnly())
        emit line->editingFinished();
}

void picbtns::setPicture(QToolButton *button, int kind, const QString &name)
{
    button->setIcon(ToolbarIcons::icon(ToolbarIcons::Kind(kind), style()));
    button->setProperty("picture", name);
    // The two buttons that change their picture with the mode are named by what they do now.
    static const QHash<QString, QString> actionNames = {{QStringLiteral("new"), QStringLiteral("Добавить запись")},
        {QStringLiteral("save"), QStringLiteral("Сохранить запись")},
        {QStringLiteral("edit"), QStringLiteral("Изменить запись")},
        {QStringLiteral("undo"), QStringLiteral("Отменить изменения")}};
    if (actionNames.contains(name))
        button->setAccessibleName(actionNames.value(name));
}

// ---- initialisation ------------------------------------------------------------------------------------

void picbtns::Init()
{
    if (!m_form)
        return;
    InitVars();
    if (lstarttop && hasCurrentTable())
        session().current().goTop();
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
    AddMode = false;
    nWorkArea = hasCurrentTable() ? session().currentAlias() : QString();

    store::SessionSettings &settings = session().settings();
    oldSetDelete = settings.deletedHidden;
    settings.deletedHidden = true;

    UseDataEnv = m_form->hasDataSet();
    oDataRelation.clear();
    if (UseDataEnv && m_form->hasRelations()) {
        const kurform::RelationInfo r = m_form->firstRelation();
        oDataRelation = r.parentAlias + QStringLiteral("->") + r.childAlias;
    }
    // Every table of the store can be written: add, edit and delete are available.
    cmdAdd->setEnabled(true);
    cmdEdit->setEnabled(true);
    cmdDelete->setEnabled(true);
    GetGridRef();

    store::Cursor *c = driven();
    if ((UseDataEnv && !lAutoBuffer) || !c)
        return;
    oldBuffering = c->buffering() == store::Buffering::None ? 1 : 5;
    if (c->buffering() != store::Buffering::None)
        return;
    for (store::Cursor *open : session().cursors()) {
        if (open->buffering() == store::Buffering::None && !open->hasPendingChanges())
            open->setBuffering(store::Buffering::OptimisticTable);
    }
}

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

// ---- refreshing ----------------------------------------------------------------------------------------

void picbtns::ButtonRefresh()
{
    selectDriven();
    SetAllProp();
    cmdFind->setEnabled(!EditMode);
    cmdPrint->setEnabled(!EditMode);
    cmdExit->setEnabled(!EditMode);
    cmdDelete->setEnabled(!EditMode);
    SetCaption();
}

void picbtns::NavRefresh()
{
    m_form->setUpdatesEnabled(false);
    selectDriven();
    store::Cursor *c = driven();
    if (!EditMode && c) {
        if (c->eof())
            EndFile = true;
        if (!EndFile) {
            c->skip(1);
            EndFile = c->eof();
            c->skip(-1);
        }
        if (EndFile)
            c->goBottom();
        if (c->bof() || c->eof())
            TopFile = true;
        if (!TopFile) {
            c->skip(-1);
            TopFile = c->bof();
            if (!TopFile)
                c->skip(1);
        }
        if (TopFile)
            c->goTop();
    }
    cmdTop->setEnabled(!TopFile && !EditMode);
    cmdPrev->setEnabled(!TopFile && !EditMode);
    cmdNext->setEnabled(!EndFile && !EditMode);
    cmdEnd->setEnabled(!EndFile && !EditMode);
    if (EditMode && c && c->buffering() == store::Buffering::None) {
        cmdEdit->setEnabled(false);
    } else if (EditMode) {
        cmdEdit->setEnabled(true);
    } else if (!c || c->recordCount() == 0 || c->bof() || c->eof()) {
        cmdEdit->setEnabled(false);
        cmdDelete->setEnabled(false);
    } else {
        cmdEdit->setEnabled(true);
        cmdDelete->setEnabled(true);
    }
    m_form->setUpdatesEnabled(true);
    m_form->update();
}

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
    if (isButtonGroup(root) && root != m_form) {
        if (usercontrolmode) {
            for (QAbstractButton *b : root->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
                b->setEnabled(EditMode);
        }
        return;
    }
    for (QWidget *w : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w == this || w->isWindow())
            continue;
        if (QWidget *next = applyEditMode(w, EditMode, usercontrolmode))
            SetAllProp(next);
    }
}

void picbtns::SetCaption()
{
    if (EditMode) {
        setPicture(cmdAdd, ToolbarIcons::Save, QStringLiteral("save"));
        setPicture(cmdEdit, ToolbarIcons::Undo, QStringLiteral("undo"));
    } else {
        setPicture(cmdAdd, ToolbarIcons::New, QStringLiteral("new"));
        setPicture(cmdEdit, ToolbarIcons::Edit, QStringLiteral("edit"));
    }
}

void picbtns::Navigate(const QString &direction)
{
    if (!hasCurrentTable())
        return;
    store::Cursor &c = session().current();
    const QString d = direction.toUpper();
    if (d == QLatin1String("TOP")) {
        c.goTop();
        TopFile = true;
        EndFile = c.recordCount() == 0;
    } else if (d == QLatin1String("END")) {
        c.goBottom();
        TopFile = false;
        EndFile = true;
    } else if (d == QLatin1String("NEXT")) {
        if (!c.eof())
            c.skip(1);
        TopFile = c.bof();
        EndFile = c.eof();
    } else if (d == QLatin1String("PREV")) {
        if (!c.bof())
            c.skip(-1);
        TopFile = c.bof();
        EndFile = c.eof();
    }
    NavRefresh();
}

// ---- clicks --------------------------------------------------------------------------------------------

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
    TopFile = false;
    EndFile = false;
    NavRefresh();
}

void picbtns::cmdAdd_Click()
{
    try {
        if (EditMode) {
            UpdateRows();
        } else if (!AddRec()) {
            return;
        }
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("cmdAdd.Click"), __LINE__, &e);
    }
    EditMode = !EditMode;
    AddMode = EditMode;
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
    HadError = true;
    const int n = e.number();
    if (n == 1733 || n == 1734 || n == 1938)
        return;
    if (n == store::UniqueIndexViolated) {
        prompter().ask(QStringLiteral("Невозможно добавить / обновить записи из-за нарушения уникальности."));
        return;
    }
    prompter().ask(e.statement() + QLatin1Char('\r') + QStringLiteral("Ошибка: ")
        + QString::number(n).rightJustified(10) + QLatin1Char('\r') + e.message() + QLatin1Char('\r')
        + QStringLiteral("Метод: ") + method + QLatin1Char('\r') + QStringLiteral("Строка: ")
        + QString::number(e.line()).rightJustified(10));
}

void picbtns::cmdEdit_Click()
{
    if (!hasCurrentTable())
        return;
    try {
        if (EditMode) {
            auto revertIfBuffered = [this](const QString &alias) {
                if (!alias.isEmpty() && session().isOpen(alias)) {
                    store::Cursor &c = session().cursor(alias);
                    if (c.buffering() != store::Buffering::None)
                        c.revert();
                }
            };
            if (UseDataEnv) {
                revertIfBuffered(OldAlias);
                revertIfBuffered(GridAlias);
            } else {
                for (const QString &alias : session().aliases())
                    revertIfBuffered(alias);
            }
            returnToOld();
        } else {
            OldAlias = session().currentAlias();
            OldRec = session().current().recNo();
        }
    } catch (const store::Error &e) {
        editError(e, QStringLiteral("cmdEdit.Click"));
    }
    EditMode = !EditMode;
    AddMode = false;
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
    const Answer answer
        = prompter().ask(QStringLiteral("Вы хотите удалить эту запись?"), attention, Buttons::YesNo, Icon::Question);
    if (answer != Answer::Yes)
        return;
    try {
        store::Cursor &c = session().current();
        c.deleteCurrent();
        if (UpdateRows()) {
            store::Cursor &now = session().current();
            if (!now.eof())
                now.skip(1);
            if (now.eof() && !now.bof())
                now.skip(-1);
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
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_form->parentWidget()))
        sub->close();
    else
        m_form->close();
}

// ---- saving ----------------------------------------------------------------------------------------------

bool picbtns::UpdateRows()
{
    return RecordSaver(session(), prompter()).save(ParentAlias, ChildAlias);
}

// ---- adding ----------------------------------------------------------------------------------------------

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
    try {
        c.goToRecord(OldRec);
    } catch (const store::Error &) {
        c.goTop(); // the edit or the add began past the last record
    }
}

bool picbtns::AddRec()
{
    if (!hasCurrentTable())
        return false;
    store::Cursor &c = session().current();
    OldAlias = c.alias();
    OldRec = c.recNo();
    try {
        RecordAdder adder(session(), prompter(), m_form);
        if (GridRef.isEmpty()) {
            if (!adder.addWithoutGrid(c, lPromptKey))
                HadError = true;
        } else {
            const RecordAdder::GridLink link = gridLink(c);
            ChildAlias = link.childAlias;
            ParentAlias = link.parentAlias;
            if (!adder.addWithGrid(c, link, [this] { return makeAddOptionRunner(); }))
                return false;
        }
    } catch (const store::Error &e) {
        Error(e.number(), QStringLiteral("AddRec"), __LINE__, &e);
    }
    if (HadError) {
        HadError = false;
        returnToOld();
        return false;
    }
    return true;
}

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

// ---- print -------------------------------------------------------------------------------------------------

QString picbtns::reportPath(const QString &name) const
{
    return ReportPrinter::reportPath(session().database(), name);
}

void picbtns::cmdPrint_Click()
{
    if (hasCurrentTable() && ReportPrinter(session(), m_form).previewTableReport(session().current()))
        return;
    PrintRpt();
}

void picbtns::PrintRpt()
{
    if (hasCurrentTable())
        ReportPrinter(session(), m_form).pickAndPreview(session().current());
}

// ---- errors and the end --------------------------------------------------------------------------------------

void picbtns::Error(int nError, const QString &cMethod, int nLine, const store::Error *detail)
{
    HadError = true;
    if (nError == 1733 || nError == 1734 || nError == 1938)
        return;
    const int detailed = detail ? detail->number() : nError;
    if (detailed == store::UniqueIndexViolated) {
        prompter().ask(
            QStringLiteral("Невозможно добавить / обновить записи из-за нарушения уникальности."), attention);
        return;
    }
    const QString statement = detail ? detail->statement() : QString();
    const QString message = detail ? detail->message() : store::errorMessage(nError);
    const int line = detail && detail->line() > 0 ? detail->line() : nLine;
    prompter().ask(statement + QLatin1Char('\r') + QStringLiteral("Ошибка: ")
            + QString::number(nError).rightJustified(10) + QLatin1Char('\r') + message + QLatin1Char('\r')
            + QStringLiteral("Метод: ") + cMethod + QLatin1Char('\r') + QStringLiteral("Строка: ")
            + QString::number(line).rightJustified(10),
        attention);
}

void picbtns::Destroy()
{
    if (!m_form || m_destroyed)
        return;
    m_destroyed = true;
    store::DataSession &s = session();
    if (UseDataEnv) {
        for (const QString &alias : m_form->dataSetAliases()) {
            if (s.isOpen(alias) && s.cursor(alias).buffering() != store::Buffering::None)
                s.cursor(alias).revert();
        }
    }
    s.settings().deletedHidden = oldSetDelete;
    QStatusTipEvent clear {QString()};
    QApplication::sendEvent(m_form, &clear);
    selectDriven();
    if ((UseDataEnv && !lAutoBuffer) || oldBuffering != 1)
        return;
    for (store::Cursor *c : s.cursors()) {
        if (!c->hasPendingChanges())
            c->setBuffering(store::Buffering::None);
    }
}

} // namespace framework
