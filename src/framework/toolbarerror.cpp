// The toolbar's messages for unexpected errors.
#include "framework/toolbarerror.h"

#include "framework/prompter.h"
#include "store/error.h"

namespace framework {

// Decides whether a toolbar error is shown and in what words. tellToolbarError first drops the
// silent numbers, then gives a uniqueness failure its own sentence, and otherwise builds the full
// text with toolbarErrorText.
bool isSilentToolbarError(int number)
{
    return number == 1733 || number == 1734 || number == 1938;
}

const QString &uniquenessFailureText()
{
    static const QString text = QStringLiteral("Невозможно добавить / обновить записи из-за нарушения уникальности.");
    return text;
}

// The parts are separated by carriage returns, and both numbers are padded on the left to ten
// characters: 42 becomes eight blanks and "42".
QString toolbarErrorText(const QString &statement, int number, const QString &message, const QString &method, int line)
{
    return statement + QLatin1Char('\r') + QStringLiteral("Ошибка: ") + QString::number(number).rightJustified(10)
        + QLatin1Char('\r') + message + QLatin1Char('\r') + QStringLiteral("Метод: ") + method + QLatin1Char('\r')
        + QStringLiteral("Строка: ") + QString::number(line).rightJustified(10);
}

void tellToolbarError(
    Prompter &prompter, int number, const QString &method, int line, const store::Error *detail, const QString &title)
{
    if (isSilentToolbarError(number))
        return;
    // The store's own number wins over the passed one here, while the silent check above looks
    // only at the passed one.
    if ((detail ? detail->number() : number) == store::UniqueIndexViolated) {
        prompter.ask(uniquenessFailureText(), title);
        return;
    }
    const QString statement = detail ? detail->statement() : QString();
    const QString message = detail ? detail->message() : store::errorMessage(number);
    // The store's line is used only when it is above zero; otherwise the caller's line is shown.
    const int shownLine = detail && detail->line() > 0 ? detail->line() : line;
    prompter.ask(toolbarErrorText(statement, number, message, method, shownLine), title);
}

} // namespace framework
