// The record toolbar's ten buttons as a person sees them: their order, names, tips, status texts, pictures and
// the gaps between their groups.
#pragma once

#include <QKeySequence>
#include <QList>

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

// The keys of a button and when they act: always, only while viewing or only while editing (the add button
// adds with Insert and Ctrl+N and saves with Ctrl+S; the edit button begins editing with Ctrl+E and
// reverts with Esc).
struct ToolbarKey
{
    enum When
    {
        Always,
        Viewing,
        Editing
    };
    QKeySequence keys;
    When when;
};
QList<ToolbarKey> toolbarKeys(int button);

// The tip a person sees: the button's tip with its keys, as "Печать (Ctrl+P)".
QString toolbarTip(int button);

// A flat button that the keyboard reaches with Tab (a click leaves the focus where it was), added to the bar's layout
// after the gap its group asks for.
QToolButton *makeToolbarButton(QWidget *bar, QBoxLayout *layout, int button);

// Sets a button's picture and the name of the picture, which tests read.
void setToolbarPicture(QToolButton *button, int kind, const char *name);

} // namespace framework
