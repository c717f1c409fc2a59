// The record toolbar's ten buttons as a person sees them: their order, names, tips, status texts, pictures and
// the gaps between their groups.
#pragma once

class QBoxLayout;
class QToolButton;
class QWidget;

namespace framework {

struct ToolbarButton
{
    const char *name;
    const char *tip;
    const char *status;
    int picture; // a ToolbarIcons kind; -1 for add and edit, whose pictures follow the mode
    const char *pictureName;
    bool gapBefore;
};

// Top, previous, next, end, find, print, add, edit, delete, exit.
inline constexpr int ToolbarButtonCount = 10;
extern const ToolbarButton toolbarButtons[ToolbarButtonCount];

// A flat button that takes no keyboard focus, added to the bar's layout after the gap its group asks for.
QToolButton *makeToolbarButton(QWidget *bar, QBoxLayout *layout, const ToolbarButton &spec);

// Sets a button's picture and the name of the picture, which tests read.
void setToolbarPicture(QToolButton *button, int kind, const char *name);

} // namespace framework
