// Every modal dialog of the framework is shown through this runner, so that tests drive dialogs in place
// of a person: a test installs a handler that fills the dialog in and closes it.
#pragma once

#include <functional>

class QDialog;

namespace framework {

class DialogRunner
{
public:
    using Handler = std::function<int(QDialog &dialog)>;

    // Shows the dialog modally and returns its result code, or hands it to the installed handler.
    static int run(QDialog &dialog);
    // Installs a handler for the dialogs shown from now on; an empty handler restores the real exec().
    static void setHandler(Handler handler);
    static bool hasHandler();
};

} // namespace framework
