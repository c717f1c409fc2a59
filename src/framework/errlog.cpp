// The handler of unexpected run-time errors and its three-line message.
#include "framework/errlog.h"

#include "framework/prompter.h"
#include "store/error.h"

#include <cstdio>
#include <exception>

namespace framework {

namespace {

// Holds one error handler for the whole program and routes run-time errors to it. runGuarded
// catches what a piece of work throws and passes it to handleError, which calls the installed
// handler or reports that there is none. ErrLog and logError take the same arguments as a handler
// and put the same text in a message box or on stderr; neither is installed here.
ErrorHandler &current()
{
    static ErrorHandler handler;
    return handler;
}

// Pads on the left to six places, so 42 gets four blanks before it; a longer number is kept whole.
QString field6(int number)
{
    return QString::number(number).rightJustified(6, QLatin1Char(' '));
}

} // namespace

// The three lines are separated by a carriage return, which logError turns into line feeds for the
// stream.
QString errLogText(int nerror, const QString &message, const QString &statement, int line, const QString &routine)
{
    return QStringLiteral("Ошибка возникла в: ") + routine + QLatin1Char('\r') + QStringLiteral("ERROR: ")
        + field6(nerror) + QLatin1Char(' ') + message + QLatin1Char('\r') + QStringLiteral("В операторе: ")
        + field6(line) + QLatin1Char(' ') + statement;
}

void ErrLog(int nerror, const QString &message, const QString &statement, int line, const QString &routine)
{
    prompter().ask(errLogText(nerror, message, statement, line, routine), QString(), Buttons::Ok, Icon::None);
}

void logError(int nerror, const QString &message, const QString &statement, int line, const QString &routine)
{
    QString text = errLogText(nerror, message, statement, line, routine);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text += QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stderr);
    // Flushed at once so that the text is out even if the program ends abruptly afterwards.
    std::fflush(stderr);
}

// Returns the handler it replaces so that the caller can put it back; an empty one uninstalls.
ErrorHandler setErrorHandler(ErrorHandler handler)
{
    ErrorHandler previous = std::move(current());
    current() = std::move(handler);
    return previous;
}

bool hasErrorHandler()
{
    return static_cast<bool>(current());
}

// False means that no handler is installed and the error is still the caller's to deal with.
bool handleError(int nerror, const QString &message, const QString &statement, int line, const QString &routine)
{
    // A copy, so that a handler that replaces itself while it runs stays alive until it returns.
    const ErrorHandler handler = current();
    if (!handler)
        return false;
    handler(nerror, message, statement, line, routine);
    return true;
}

bool handleError(const store::Error &error)
{
    return handleError(error.number(), error.message(), error.statement(), error.line(), error.routine());
}

void runGuarded(const QString &where, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const store::Error &error) {
        // The error's own routine is preferred, and `where` fills in when it is empty.
        if (!handleError(error.number(), error.message(), error.statement(), error.line(),
                error.routine().isEmpty() ? where : error.routine()))
            throw;
    } catch (const std::exception &error) {
        // A standard exception carries no statement or line, so these are given as empty and 0.
        if (!handleError(store::GeneralFailure, QString::fromLocal8Bit(error.what()), QString(), 0, where))
            throw;
    }
}

} // namespace framework
