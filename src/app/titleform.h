// The splash window `mainform`: caption, icon and picture, centred and fixed, closed by a click or by its
// timer, whichever comes first.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QTimer;

namespace app {

class TitleForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TitleTimerMs = 5000;

    explicit TitleForm(QWidget *parent = nullptr);

    QTimer *TitleTimer() const { return m_timer; }
    bool isClosed() const { return m_closed; }

signals:
    // Once, when the window closes, however it closed.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Timer();
    void centre();

    QTimer *m_timer;
    QPixmap m_picture;
    QPoint m_home;
    bool m_placed = false;
    bool m_closed = false;
};

} // namespace app
