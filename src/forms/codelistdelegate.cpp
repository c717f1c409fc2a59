// CodeListDelegate: names for codes in the cells, the drop-down list in the editor.
#include "forms/codelistdelegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

namespace forms {

namespace {

QString trimmedRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

CodeListDelegate::CodeListDelegate(std::function<Items()> items, QObject *parent)
    : QStyledItemDelegate(parent), m_source(std::move(items))
{
    reload();
}

void CodeListDelegate::reload() const
{
    m_items = m_source ? m_source() : Items();
}

int CodeListDelegate::indexOf(const QVariant &value) const
{
    // Texts compare without the blanks that fill them; codes by their value.
    const QString text = trimmedRight(value.toString());
    for (int i = 0; i < m_items.size(); ++i) {
        const QVariant &code = m_items.at(i).second;
        if (code == value || trimmedRight(code.toString()) == text)
            return i;
    }
    return -1;
}

QString CodeListDelegate::displayText(const QVariant &value, const QLocale &) const
{
    const int i = indexOf(value);
    return i < 0 ? QString() : m_items.at(i).first;
}

QWidget *CodeListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    reload();
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cboCell"));
    box->setEditable(false);
    for (const auto &[name, code] : m_items)
        box->addItem(name, code);
    // A pick is written at once, as a person expects of a list.
    auto *self = const_cast<CodeListDelegate *>(this);
    connect(box, &QComboBox::activated, self, [self, box] {
        box->setProperty("picked", true);
        emit self->commitData(box);
        emit self->closeEditor(box);
    });
    return box;
}

bool CodeListDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The list closed in its cell: the arrows and the page keys step through its names, typing goes to a name,
    // Enter picks the name shown, Esc leaves the row as it was. A box would take a step or a typed letter for
    // a pick and close at once. The open list steps, finds and picks by itself.
    auto *box = qobject_cast<QComboBox *>(object);
    if (!box || event->type() != QEvent::KeyPress || box->view()->isVisible())
        return QStyledItemDelegate::eventFilter(object, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const QString typed = key->text();
    if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier && !typed.isEmpty() && typed.at(0).isPrint()
        && !typed.at(0).isSpace()) {
        // Typing goes to the first name that begins with what has been typed so far, as in any list; the
        // name is picked only with Enter.
        QAbstractItemView *names = box->view();
        names->setCurrentIndex(box->model()->index(qMax(0, box->currentIndex()), box->modelColumn()));
        names->keyboardSearch(typed);
        if (names->currentIndex().isValid())
            box->setCurrentIndex(names->currentIndex().row());
        return true;
    }
    if (mods != Qt::NoModifier)
        return QStyledItemDelegate::eventFilter(object, event);
    const int last = box->count() - 1;
    int to = box->currentIndex();
    switch (key->key()) {
    case Qt::Key_Down:
        to = qMin(last, to + 1);
        break;
    case Qt::Key_Up:
        to = qMax(0, to - 1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_End:
        to = last;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (box->currentIndex() >= 0 && box->currentIndex() != box->property("shownAtOpen").toInt())
            box->setProperty("picked", true);
        emit commitData(box);
        emit closeEditor(box, QAbstractItemDelegate::NoHint);
        return true;
    case Qt::Key_Escape:
        box->setProperty("picked", false);
        emit closeEditor(box, QAbstractItemDelegate::RevertModelCache);
        return true;
    default:
        return QStyledItemDelegate::eventFilter(object, event);
    }
    if (last >= 0)
        box->setCurrentIndex(to);
    return true;
}

void CodeListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
    if (box->currentIndex() < 0) {
        const int i = indexOf(index.data(Qt::EditRole));
        box->setCurrentIndex(i < box->count() ? i : -1);
    }
    box->setProperty("shownAtOpen", box->currentIndex());
}

void CodeListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    if (box->currentIndex() < 0)
        return;
    // Only a name chosen from the list counts as a pick; an editor left without one writes nothing.
    if (!box->property("picked").toBool())
        return;
    box->setProperty("picked", false);
    if (model->setData(index, box->currentData(), Qt::EditRole))
        emit picked(index);
}

} // namespace forms
