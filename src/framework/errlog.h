// The handler of unexpected run-time errors: `ErrLog` and its three-line message, and the handler in place,
// which a routine may replace for a short span and restore afterwards.
#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace store {
class Error;
}

namespace framework {

// The error's number, its message, the text of the statement that failed, that statement's line within
// its routine, and the routine's name.
using ErrorHandler = std::function<void(
    int nerror, const QString &message, const QString &statement, int line, const QString &routine)>;

// The message of `ErrLog`: three lines separated by carriage returns.
QString errLogText(int nerror, const QString &message, const QString &statement, int line, const QString &routine);

// Shows the message in one box with only OK, no title of its own and no icon, then returns.
void ErrLog(int nerror, const QString &message, const QString &statement, int line, const QString &routine);

// Writes the same three lines to the program's error log, its standard error: technical details that the user's
// message leaves out, for whoever looks after the program.
void logError(int nerror, const QString &message, const QString &statement, int line, const QString &routine);

// Puts a handler in place and returns the one it replaces; an empty handler removes it.
ErrorHandler setErrorHandler(ErrorHandler handler);
bool hasErrorHandler();

// Hands an error to the handler in place; false when there is none, so the caller lets it go on.
bool handleError(int nerror, const QString &message, const QString &statement, int line, const QString &routine);
bool handleError(const store::Error &error);

// Runs a handler that the toolkit calls (a slot, a timer, a menu choice): an error it throws goes to the handler
// in place right here, so that nothing unwinds through the toolkit's dispatch, which would skip the toolkit's
// own clean-up (and leak what it had made) and the other handlers of the same signal. `where` names the
// routine when the error does not. With no handler in place the error goes on to the caller.
void runGuarded(const QString &where, const std::function<void()> &handler);

// A handler for connect() that runs `f` (which takes no arguments) through runGuarded().
template<typename F> auto guarded(QString where, F f)
{
    return [where = std::move(where), f = std::move(f)]() mutable { runGuarded(where, f); };
}

// The same for a member function of an object that takes no arguments.
template<typename C> auto guarded(QString where, C *object, void (C::*method)())
{
    return guarded(std::move(where), [object, method] { (object->*method)(); });
}

} // namespace framework
