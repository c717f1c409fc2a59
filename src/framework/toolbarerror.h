// The toolbar's messages for unexpected errors: the statement, the number, the message, the method and the
// line, one to a line; a uniqueness failure has a sentence of its own, and a few numbers say nothing.
#pragma once

#include <QString>

namespace store {
class Error;
}

namespace framework {

class Prompter;

// Errors the toolbar passes over in silence.
bool isSilentToolbarError(int number);

const QString &uniquenessFailureText();

QString toolbarErrorText(const QString &statement, int number, const QString &message, const QString &method, int line);

// Tells of an error the toolbar handled, under the given title, unless it is one passed over. `detail` is the
// store's error when the store raised it: its number tells a uniqueness failure, and its statement, message
// and line (when it has one) are shown.
void tellToolbarError(
    Prompter &prompter, int number, const QString &method, int line, const store::Error *detail, const QString &title);

} // namespace framework
