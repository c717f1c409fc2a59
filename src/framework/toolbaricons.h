// The pictures of the record toolbar's buttons: Qt's standard icons where one fits, small drawings of our
// own for the printer, the pencil and the magnifier.
#pragma once

#include <QIcon>

class QStyle;

namespace framework {

class ToolbarIcons
{
public:
    enum Kind
    {
        Top,
        Prev,
        Next,
        End,
        Find,
        Print,
        New,
        Save,
        Edit,
        Undo,
        Delete,
        Exit
    };
    static QIcon icon(Kind kind, const QStyle *style);
};

} // namespace framework
