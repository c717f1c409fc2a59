// The staff guide inside the program: F1 opens it in a window of its own, pictures and all, from the program's
// resources, so that it reads the same wherever the program is installed and whatever it is working on.
#pragma once

class QWidget;

namespace app {

// Shows the guide's window, opened when it is not and raised when it is.
void showGuide(QWidget *mainWindow);

} // namespace app
