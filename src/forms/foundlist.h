// What the toolbars of the registers and the patients form do after the search of find: the rows the search
// left, in a read-only list; the row current when the list closes stays current, and the toolbar starts again
// from there.
#pragma once

#include "framework/gridcolumn.h"

#include <QList>
#include <QString>

class QWidget;

namespace framework {
class picbtns;
}

namespace forms {

void showFoundList(
    framework::picbtns &bar, const QList<framework::GridColumn> &columns, const QString &title, QWidget *parent);

} // namespace forms
