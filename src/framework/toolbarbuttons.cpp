// The record toolbar's ten buttons: texts, pictures and groups.
#include "framework/toolbarbuttons.h"

#include "framework/toolbaricons.h"

#include <QBoxLayout>
#include <QHash>
#include <QStringList>
#include <QToolButton>

namespace framework {

// A row's index is the button number that toolbarKeys, toolbarTip and makeToolbarButton take, so
// moving a row means moving its case in toolbarKeys as well. The gaps before find, add and exit
// split the ten buttons into groups of four, two, three and one.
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

QList<ToolbarKey> toolbarKeys(int button)
{
    using K = QKeySequence;
    // A standard key can have several bindings on one platform and none on another; each binding
    // becomes an entry of its own with the same mode, so the list may be empty.
    const auto standard = [](K::StandardKey key, ToolbarKey::When when) {
        QList<ToolbarKey> out;
        for (const K &k : K::keyBindings(key))
            out.append({k, when});
        return out;
    };
    // Moves between records take Alt with the keys that move within a box or a grid, so that those keep
    // their own meaning.
    switch (button) {
    case 0:
        return {{K(Qt::ALT | Qt::Key_Home), ToolbarKey::Always}};
    case 1:
        return {{K(Qt::ALT | Qt::Key_PageUp), ToolbarKey::Always}};
    case 2:
        return {{K(Qt::ALT | Qt::Key_PageDown), ToolbarKey::Always}};
    case 3:
        return {{K(Qt::ALT | Qt::Key_End), ToolbarKey::Always}};
    case 4:
        return standard(K::Find, ToolbarKey::Always);
    case 5:
        return standard(K::Print, ToolbarKey::Always);
    // Insert and the New bindings act while viewing, the Save bindings while editing, so one
    // button can serve both actions without a key meaning two things at once.
    case 6:
        return QList<ToolbarKey> {{K(Qt::Key_Insert), ToolbarKey::Viewing}} + standard(K::New, ToolbarKey::Viewing)
            + standard(K::Save, ToolbarKey::Editing);
    case 7:
        return {{K(Qt::CTRL | Qt::Key_E), ToolbarKey::Viewing}, {K(Qt::Key_Escape), ToolbarKey::Editing}};
    case 8:
        return standard(K::Delete, ToolbarKey::Always);
    case 9:
        return standard(K::Close, ToolbarKey::Always);
    default:
        return {};
    }
}

QString toolbarTip(int button)
{
    // Keys are listed whatever mode they act in, so the edit button's tip names both Ctrl+E and
    // Esc. A button left without bindings shows its plain tip, with no empty parentheses.
    QStringList keys;
    for (const ToolbarKey &k : toolbarKeys(button))
        keys.append(k.keys.toString(QKeySequence::NativeText));
    const QString tip = QString::fromUtf8(toolbarButtons[button].tip);
    return keys.isEmpty() ? tip : tip + QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QToolButton *makeToolbarButton(QWidget *bar, QBoxLayout *layout, int button)
{
    const ToolbarButton &spec = toolbarButtons[button];
    // The gap goes into the layout just before the button, so the buttons have to be made in table
    // order for the gaps to fall between the groups.
    if (spec.gapBefore)
        layout->addSpacing(8);
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromUtf8(spec.name));
    b->setToolTip(toolbarTip(button));
    b->setStatusTip(QString::fromUtf8(spec.status));
    // Picture-only buttons are named for assistive technology by what their tip says.
    b->setAccessibleName(QString::fromUtf8(spec.tip));
    b->setAccessibleDescription(b->statusTip());
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(b);
    // Add and edit leave here with neither an icon nor a "picture" property; a separate
    // setToolbarPicture call gives them both. It comes after the accessible name is set above,
    // because it may replace that name.
    if (spec.picture >= 0)
        setToolbarPicture(b, spec.picture, spec.pictureName);
    return b;
}

void setToolbarPicture(QToolButton *button, int kind, const char *name)
{
    // The kind is cast without a check, so the -1 of the add and edit rows must not be passed on
    // to here.
    button->setIcon(ToolbarIcons::icon(ToolbarIcons::Kind(kind), button->style()));
    const QString picture = QString::fromUtf8(name);
    button->setProperty("picture", picture);
    // The two buttons that change their picture with the mode are named by what they do now.
    static const QHash<QString, QString> actionNames = {{QStringLiteral("new"), QStringLiteral("Добавить запись")},
        {QStringLiteral("save"), QStringLiteral("Сохранить запись")},
        {QStringLiteral("edit"), QStringLiteral("Изменить запись")},
        {QStringLiteral("undo"), QStringLiteral("Отменить изменения")}};
    // Other picture names, such as "print", are not in the table and keep the accessible name
    // taken from the tip; "save" turns the add button's name into "Сохранить запись".
    if (actionNames.contains(picture))
        button->setAccessibleName(actionNames.value(picture));
}

} // namespace framework
