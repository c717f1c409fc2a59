// The runner of modal dialogs: exec() in the program, a scripted handler in tests.
#include "framework/dialogrunner.h"

#include <QDialog>
#include <QScreen>

namespace framework {

namespace {
DialogRunner::Handler &handler()
{
    static DialogRunner::Handler h;
    return h;
}
} // namespace

int DialogRunner::run(QDialog &dialog)
{
    if (handler()) {
        // A copy: the handler may install another one while it runs.
        Handler h = handler();
        return h(dialog);
    }
    // A dialog larger than the screen's free part opens no larger than it.
    if (const QScreen *screen = dialog.screen()) {
        const QSize room = screen->availableGeometry().size();
        const QSize wanted = dialog.sizeHint();
        if (wanted.width() > room.width() || wanted.height() > room.height())
            dialog.resize(wanted.boundedTo(room));
    }
    return dialog.exec();
}

void DialogRunner::setHandler(Handler h)
{
    handler() = std::move(h);
}

bool DialogRunner::hasHandler()
{
    return bool(handler());
}

} // namespace framework
