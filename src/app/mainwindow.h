// The program's frame: the main window that holds the menu bar and every form.
#pragma once

#include <QMainWindow>

namespace app {

class BackgroundArea;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    BackgroundArea *mdiArea() const { return m_mdi; }
    // Icon, caption and background picture.
    void dress();

protected:
    // The close box does nothing: the program is left only through the menu's exit pad.
    void closeEvent(QCloseEvent *event) override;

private:
    BackgroundArea *m_mdi;
};

} // namespace app
