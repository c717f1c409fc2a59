// Every message box of the program goes through this interface, so that tests answer from a script.
#pragma once

#include <QString>

namespace framework {

enum class Buttons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    YesNoDefaultNo, // Yes and No with No the default: Enter does not do what cannot be undone
    SaveDiscardCancel // "Сохранить", "Не сохранять", "Отмена"
};
enum class Icon
{
    None,
    Information,
    Warning,
    Question,
    Critical,
    Exclamation = Warning
};
enum class Answer
{
    Ok,
    Cancel,
    Yes,
    No,
    Save,
    Discard
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    // Shows one message; an empty title means the box has no title of its own.
    virtual Answer ask(
        const QString &text, const QString &title = {}, Buttons buttons = Buttons::Ok, Icon icon = Icon::None)
        = 0;
    // A notice that closes by itself after the given time (ms).
    virtual void notice(const QString &text, int timeoutMs = 2000)
    {
        ask(text);
        (void)timeoutMs;
    }
};

// The prompter in use: the real one shows a QMessageBox; tests install a scripted one.
Prompter &prompter();
void setPrompter(Prompter *prompter); // nullptr restores the real one

} // namespace framework
