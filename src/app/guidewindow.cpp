// The guide's window: the guide's Markdown shown by Qt's text browser, its pictures and its page for the IT
// person reached through the guide's own links.
#include "app/guidewindow.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

namespace {

class GuideWindow : public QWidget
{
public:
    explicit GuideWindow(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window)
    {
        setObjectName(QStringLiteral("guide"));
        setWindowTitle(QStringLiteral("Вирандо: руководство"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *text = new QTextBrowser(this);
        text->setObjectName(QStringLiteral("guideText"));
        text->setAccessibleName(QStringLiteral("Текст руководства"));
        text->setOpenExternalLinks(true);
        text->setSearchPaths({QStringLiteral(":/docs")});
        text->setSource(QUrl(QStringLiteral("qrc:/docs/guide.md")), QTextDocument::MarkdownResource);
        layout->addWidget(text);
        // Most of the screen, never beyond it.
        const QRect room = (mainWindow && mainWindow->screen() ? mainWindow->screen() : QApplication::primaryScreen())
                               ->availableGeometry();
        resize(std::min(room.width(), 1000), room.height() * 9 / 10);
        move(room.center() - rect().center());
    }
};

QPointer<GuideWindow> shown;

} // namespace

void showGuide(QWidget *mainWindow)
{
    if (!shown)
        shown = new GuideWindow(mainWindow);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

} // namespace app
