// The widgets of a form between viewing and editing, one widget at a time.
#include "framework/editmodewidgets.h"

#include "framework/recordgrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace framework {

namespace {

// Keeps a check box that is read-only from taking clicks and keys.
class ReadOnlyCheckGuard : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows the event. The property is read anew at each event, so one guard
    // serves both modes and need not be removed for editing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->property("readOnly").toBool())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        // Painting, tooltips and the rest still reach the box, so it goes on showing its value.
        default:
            return false;
        }
    }
};

} // namespace

// Looks at direct children only; buttons nested deeper do not make a group.
bool isButtonGroup(QWidget *w)
{
    if (!w->property("buttonGroup").toBool() && !qobject_cast<QGroupBox *>(w))
        return false;
    const QList<QWidget *> children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // An empty group box does not count, as there are no options in it to control.
    if (children.isEmpty())
        return false;
    for (QWidget *c : children) {
        // A check box is an abstract button too, hence the second test. Two radio buttons plus a
        // check box are therefore an ordinary container, whose children are visited so that the
        // check box gets its guard.
        if (!qobject_cast<QAbstractButton *>(c) || qobject_cast<QCheckBox *>(c))
            return false;
    }
    return true;
}

// The order of the tests matters. Spinners and combo boxes have child widgets of their own, so
// they must be recognised before the general container test, or the caller would descend into
// their inner parts.
QWidget *applyEditMode(QWidget *w, bool editMode, bool userControls)
{
    if (auto *grid = qobject_cast<RecordGrid *>(w)) {
        grid->setEditing(editMode);
    } else if (qobject_cast<QTabWidget *>(w) || qobject_cast<QStackedWidget *>(w)) {
        // The tabs themselves stay usable in both modes, so pages can be switched while viewing.
        return w;
    } else if (isButtonGroup(w)) {
        return userControls ? w : nullptr;
    } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QAbstractItemView *>(w)) {
        if (userControls)
            w->setEnabled(editMode);
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        // A check box has no read-only state of its own: it stops taking clicks and keys.
        if (!check->property("readOnlyGuarded").toBool()) {
            // The guard is a child of the check box and dies with it. The marker property keeps
            // repeated mode changes from stacking up further filters.
            check->installEventFilter(new ReadOnlyCheckGuard(check));
            check->setProperty("readOnlyGuarded", true);
        }
        // Without focus the box is also skipped by the Tab key.
        check->setFocusPolicy(editMode ? Qt::StrongFocus : Qt::NoFocus);
        check->setProperty("readOnly", !editMode);
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setReadOnly(!editMode);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        plain->setReadOnly(!editMode);
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        text->setReadOnly(!editMode);
    } else if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
        // An area without a widget gives nullptr, which tells the caller there is nothing further
        // to visit.
        return scroll->widget();
    } else if (qobject_cast<QAbstractButton *>(w)) {
        // command buttons are not touched
    } else if (!w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()) {
        return w; // a container or a page
    }
    return nullptr;
}

} // namespace framework
