// The area of the main window that holds every form, with its background picture painted in the middle.
#pragma once

#include <QMdiArea>
#include <QPixmap>

namespace app {

class BackgroundArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit BackgroundArea(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    // Where the picture lies in the viewport of the given size: centred, never larger than its own size
    // nor than half the smaller side of the viewport.
    static QRect pictureRect(const QSize &picture, const QSize &viewport);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

} // namespace app
