#include "app/mainwindow.h"

#include <QMdiArea>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("Вирандо"));
    setCentralWidget(m_mdi);
    resize(1024, 720);
}
