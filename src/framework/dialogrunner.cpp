// The runner of modal dialogs: exec() in the program, a scripted handler in tests.
#include "framework/dialogrunner.h"

#include <QDialog>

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
