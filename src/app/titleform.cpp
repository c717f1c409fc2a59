// The splash window `mainform`.
#include "app/titleform.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace app {

// Qt::Window keeps this a separate window although it has a parent, which still owns it.
// CustomizeWindowHint drops the default decorations, leaving the title and the close box.
TitleForm::TitleForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_timer(new QTimer(this)),
      m_picture(QStringLiteral(":/buvet.jpg"))
{
    setObjectName(QStringLiteral("TitleForm"));
    setWindowTitle(QStringLiteral("Вирандо"));
    setWindowIcon(QIcon(QStringLiteral(":/face.ico")));
    setFixedSize(m_picture.isNull() ? QSize(480, 300) : m_picture.size());
    m_timer->setObjectName(QStringLiteral("TitleTimer"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(TitleTimerMs);
    connect(m_timer, &QTimer::timeout, this, &TitleForm::Timer);
}

// Works on the frame, title bar included, because pos() and move() use the frame's corner too.
// m_home and m_placed are set before move(), so the move event this causes already finds itself at
// home.
void TitleForm::centre()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_home = frame.topLeft();
    m_placed = true;
    move(m_home);
}

void TitleForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show centres the window. The timer starts here and not in the constructor, so
    // its five seconds count from the showing.
    if (!m_placed)
        centre();
    if (!m_closed && !m_timer->isActive())
        m_timer->start();
}

// The window cannot be moved: wherever it is dragged, it goes back to the centre.
void TitleForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The move back waits for the event loop instead of nesting inside this move event; the
    // position is tested again because an earlier queued call may have restored it.
    if (m_placed && pos() != m_home)
        QTimer::singleShot(0, this, [this] {
            if (pos() != m_home)
                move(m_home);
        });
}

void TitleForm::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    close();
}

void TitleForm::Timer()
{
    // The first firing only, and only while the window is still up.
    m_timer->stop();
    if (!m_closed)
        close();
}

void TitleForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(rect(), m_picture);
}

void TitleForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    m_timer->stop();
    // A further close stops here, so closed() goes out once; the flag is set before the signal so
    // that a slot calling close() cannot raise it again.
    if (m_closed)
        return;
    m_closed = true;
    emit closed();
}

} // namespace app
