// The record toolbar's ten buttons: texts, pictures and groups.
#include "framework/toolbarbuttons.h"

#include "framework/toolbaricons.h"

#include <QBoxLayout>
#include <QHash>
#include <QToolButton>

namespace framework {

// Describes the toolbar's buttons as a table and turns each entry into a QToolButton.
// makeToolbarButton sets the texts and adds the button to the layout, then calls setToolbarPicture
// if the entry has a fixed picture. Entries with -1 start without an icon and need a
// setToolbarPicture call from whoever tracks the mode. The entries must stay in display order and
// match ToolbarButtonCount.
const ToolbarButton toolbarButtons[ToolbarButtonCount] = {
    {"cmdTop", "Первая запись", "Идти в начало таблицы", ToolbarIcons::Top, "top", false},
    {"cmdPrev", "Пред. запись", "Идти к предыдущей записи", ToolbarIcons::Prev, "prev", false},
    {"cmdNext", "След. запись", "Идти к следующей записи", ToolbarIcons::Next, "next", false},
    {"cmdEnd", "Последняя запись", "Идти в конец таблицы", ToolbarIcons::End, "end", false},
    {"cmdFind", "Найти записи", "Поиск записей", ToolbarIcons::Find, "find", true},
    {"cmdPrint", "Печать", "Печать отчета", ToolbarIcons::Print, "print", false},
    {"cmdAdd", "Добавить / сохранить запись", "Добавить новую запись / Сохранить изменения", -1, "", true},
    {"cmdEdit", "Изменить / отменить изменения", "Изменить существующую запись / Отменить изменения", -1, "", false},
    {"cmdDelete", "Удалить запись", "Удалить существующую запись", ToolbarIcons::Delete, "delete", false},
    {"cmdExit", "Выход", "Выход из формы", ToolbarIcons::Exit, "exit", true},
};

QToolButton *makeToolbarButton(QWidget *bar, QBoxLayout *layout, const ToolbarButton &spec)
{
    // The gap goes into the layout before the button, so it separates the button from the one
    // added earlier.
    if (spec.gapBefore)
        layout->addSpacing(8);
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromUtf8(spec.name));
    b->setToolTip(QString::fromUtf8(spec.tip));
    b->setStatusTip(QString::fromUtf8(spec.status));
    // Picture-only buttons are named for assistive technology by what their tip says.
    b->setAccessibleName(b->toolTip());
    b->setAccessibleDescription(b->statusTip());
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    // A click leaves the keyboard focus in the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    // This comes after the accessible name is set, because setToolbarPicture may replace that
    // name.
    if (spec.picture >= 0)
        setToolbarPicture(b, spec.picture, spec.pictureName);
    return b;
}

// Can be called again whenever the mode changes. The kind must be a real ToolbarIcons value, since
// it is cast without a check and -1 would give an empty icon.
void setToolbarPicture(QToolButton *button, int kind, const char *name)
{
    button->setIcon(ToolbarIcons::icon(ToolbarIcons::Kind(kind), button->style()));
    const QString picture = QString::fromUtf8(name);
    button->setProperty("picture", picture);
    // The two buttons that change their picture with the mode are named by what they do now.
    static const QHash<QString, QString> actionNames = {{QStringLiteral("new"), QStringLiteral("Добавить запись")},
        {QStringLiteral("save"), QStringLiteral("Сохранить запись")},
        {QStringLiteral("edit"), QStringLiteral("Изменить запись")},
        {QStringLiteral("undo"), QStringLiteral("Отменить изменения")}};
    // Other pictures keep the name they have: "top" stays "Первая запись", while "save" changes
    // the name to "Сохранить запись".
    if (actionNames.contains(picture))
        button->setAccessibleName(actionNames.value(picture));
}

} // namespace framework
