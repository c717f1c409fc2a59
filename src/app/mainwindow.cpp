// The program's frame: the main window that holds the menu bar and every form.
#include "app/mainwindow.h"

#include "app/backgroundarea.h"

#include <QCloseEvent>
#include <QIcon>

namespace app {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_mdi(new BackgroundArea(this))
{
    setObjectName(QStringLiteral("virando"));
    setWindowTitle(QStringLiteral("Вирандо"));
    setCentralWidget(m_mdi);
    resize(1024, 720);
}

void MainWindow::dress()
{
    setWindowIcon(QIcon(QStringLiteral(":/face.ico")));
    setWindowTitle(QStringLiteral("Вирандо"));
    // The largest picture of the icon file: it is painted, not shown as an icon.
    const QIcon background(QStringLiteral(":/misc12.ico"));
    QSize largest;
    for (const QSize &size : background.availableSizes())
        if (size.width() > largest.width())
            largest = size;
    m_mdi->setPicture(background.pixmap(largest.isValid() ? largest : QSize(256, 256)));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace app
