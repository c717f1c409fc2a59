// The list window: a read-only grid that follows and sets the record pointer.
#include "framework/listwindow.h"

#include "framework/dialogrunner.h"
#include "framework/recordgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace framework {

ListWindow::ListWindow(store::Cursor &cursor, QList<GridColumn> columns, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("listwindow"));
    setWindowTitle(title);
    m_grid = new RecordGrid(this);
    m_grid->setObjectName(QStringLiteral("grdList"));
    m_grid->setAccessibleName(title);
    m_grid->bind(cursor, std::move(columns));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    resize(600, 400);
}

// Enter is taken before QDialog sees it: the base class would only press a default button, and
// this window has none, so the key would choose nothing. Other keys go on to the base, where
// Escape rejects the dialog.
void ListWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ListWindow::browse(store::Cursor &cursor, QList<GridColumn> columns, const QString &title, QWidget *parent)
{
    // The window lives on the stack for the length of the modal run. The result tells only whether
    // the list was accepted; the caller reads the row from the cursor, which is not moved back
    // here after a cancel.
    ListWindow window(cursor, std::move(columns), title, parent);
    return DialogRunner::run(window) == QDialog::Accepted;
}

} // namespace framework
