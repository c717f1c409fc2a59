// A window walked through its accessibility interfaces, as a screen reader reads it, and the faults that a
// person who listens meets there: a control without a name, two controls of the window with one name, a
// column head heard as a field's code, a cell heard otherwise than it is shown, a label heard as its drawing.
#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

namespace a11y {

inline bool isButtonLike(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return true;
    default:
        return false;
    }
}

// What a person types in, picks from or moves: boxes, lists, grids, scroll bars.
inline bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::ScrollBar:
    case QAccessible::Slider:
        return true;
    default:
        return isButtonLike(role);
    }
}

// The name a control is known by. A drop-down list reports its value as its name under X11 and its label
// through a relation: its name is the one given to it, or else its label's.
inline QString nameOf(QAccessibleInterface *item)
{
    if (item->role() == QAccessible::ComboBox) {
        if (auto *w = qobject_cast<QWidget *>(item->object()); w && !w->accessibleName().isEmpty())
            return w->accessibleName();
        for (const auto &[label, relation] : item->relations(QAccessible::Label))
            if (label && !label->text(QAccessible::Name).trimmed().isEmpty())
                return label->text(QAccessible::Name);
        return {};
    }
    return item->text(QAccessible::Name);
}

inline QString whatIs(QAccessibleInterface *item)
{
    QObject *o = item->object();
    return o ? QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName()
             : QStringLiteral("?");
}

// A field's name or a day code where a caption belongs: "BEGINTIME", "D20120202", "proccode".
inline bool looksLikeCode(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return code.match(text.trimmed()).hasMatch();
}

struct Walk
{
    QStringList faults;
    int controls = 0; // named or not
    int cells = 0;
};

// The heads and the cells of a grid: each head heard by a caption, each cell heard with what it shows.
inline void walkTable(QAccessibleInterface *table, Walk &walk)
{
    const QString where = whatIs(table);
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface *head = table->child(i);
        if (!head || head->role() != QAccessible::ColumnHeader)
            continue;
        const QString name = head->text(QAccessible::Name);
        if (name.trimmed().isEmpty())
            walk.faults << where + QStringLiteral(": a column head without a name");
        else if (looksLikeCode(name))
            walk.faults << where + QStringLiteral(": a column head heard as \"%1\"").arg(name);
    }
    auto *view = qobject_cast<QAbstractItemView *>(table->object());
    QAccessibleTableInterface *cells = table->tableInterface();
    if (!view || !view->model() || !cells)
        return;
    for (int row = 0; row < cells->rowCount(); ++row) {
        for (int column = 0; column < cells->columnCount(); ++column) {
            QAccessibleInterface *cell = cells->cellAt(row, column);
            if (!cell)
                continue;
            ++walk.cells;
            const QModelIndex index = view->model()->index(row, column);
            const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
            const QString shown = delegate ? delegate->displayText(index.data(Qt::DisplayRole), view->locale())
                                           : index.data(Qt::DisplayRole).toString();
            const QString heard = cell->text(QAccessible::Name);
            if (!shown.isEmpty() && !heard.contains(shown))
                walk.faults << where
                        + QStringLiteral(": the cell at %1, %2 shows \"%3\", is heard as \"%4\"")
                              .arg(row)
                              .arg(column)
                              .arg(shown, heard);
        }
    }
}

inline void walkItem(QAccessibleInterface *item, Walk &walk, QHash<QString, QStringList> &named)
{
    if (!item || !item->isValid() || item->state().invisible)
        return;
    const QAccessible::Role role = item->role();
    if (role == QAccessible::StaticText && item->text(QAccessible::Name).contains(QLatin1Char('|')))
        walk.faults << whatIs(item) + QStringLiteral(": a label heard as \"%1\"").arg(item->text(QAccessible::Name));
    if (isControl(role)) {
        ++walk.controls;
        const QString name = nameOf(item).trimmed();
        if (name.isEmpty())
            walk.faults << whatIs(item) + QStringLiteral(": a control without a name");
        else
            named[name] << whatIs(item);
    }
    if (role == QAccessible::Table) {
        // A grid keeps the interfaces of the cells it gave out until it tells a listening screen reader of
        // a reset; without one listening (offscreen) they would outlive the rows they stood for.
        QObject *grid = item->object();
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        walkTable(QAccessible::queryAccessibleInterface(grid), walk);
        return;
    }
    if (role == QAccessible::ComboBox)
        return; // its list's entries are its values
    for (int i = 0; i < item->childCount(); ++i)
        walkItem(item->child(i), walk, named);
}

// Every visible control of the window and what it holds.
inline Walk walkWindow(QWidget *window)
{
    Walk walk;
    QHash<QString, QStringList> named;
    walkItem(QAccessible::queryAccessibleInterface(window), walk, named);
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        if (it.value().size() > 1)
            walk.faults << QStringLiteral("\"%1\" names %2").arg(it.key(), it.value().join(QStringLiteral(" and ")));
    }
    return walk;
}

} // namespace a11y
