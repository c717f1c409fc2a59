// The toolbar's messages for unexpected errors: the statement, the number, the message, the method and the
// line, one to a line; a uniqueness failure has a sentence of its own, and a few numbers say nothing.
#pragma once

#include <QString>

namespace framework {

// Errors the toolbar passes over in silence.
bool isSilentToolbarError(int number);

const QString &uniquenessFailureText();

QString toolbarErrorText(const QString &statement, int number, const QString &message, const QString &method, int line);

} // namespace framework
