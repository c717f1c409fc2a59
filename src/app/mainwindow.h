// The program's frame: the main window that holds the menu bar and every form.
#pragma once

#include <QMainWindow>

class QMdiArea;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdi; }

private:
    QMdiArea *m_mdi;
};
