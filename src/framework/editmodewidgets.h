// How the widgets of a form follow the toolbar between viewing and editing: text boxes become read-only or
// writable, lists, spinners and option groups under the toolbar's control disabled or enabled, grids
// editable, and check boxes stop taking clicks and keys.
#pragma once

class QWidget;

namespace framework {

// Option groups and command groups: a group box, or a widget marked as a group, that holds buttons only.
bool isButtonGroup(QWidget *widget);

// Sets one widget of a form for the mode; `userControls` puts lists, spinners and option groups under the
// toolbar too. Returns the widget whose children are to be gone through next (a container, a page, an option
// group under control, a scroll area's widget), or nullptr.
QWidget *applyEditMode(QWidget *widget, bool editMode, bool userControls);

} // namespace framework
