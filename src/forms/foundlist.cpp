// The list after find.
#include "forms/foundlist.h"

#include "framework/listwindow.h"
#include "framework/picbtns.h"

namespace forms {

void showFoundList(
    framework::picbtns &bar, const QList<framework::GridColumn> &columns, const QString &title, QWidget *parent)
{
    // Without a driven table no list opens and the bar stays untouched; otherwise lstarttop is
    // cleared before Init() starts the bar again.
    store::Cursor *table = bar.driven();
    if (!table)
        return;
    framework::ListWindow::browse(*table, columns, title, parent);
    bar.lstarttop = false;
    bar.Init();
}

} // namespace forms
