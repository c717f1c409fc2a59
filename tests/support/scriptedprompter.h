// The prompter of the tests: records every message (text, title, buttons, icon) and answers from a script.
#pragma once

#include "framework/prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <vector>

namespace support {

struct Message
{
    QString text;
    QString title;
    framework::Buttons buttons = framework::Buttons::Ok;
    framework::Icon icon = framework::Icon::None;
    bool notice = false; // a notice that closes by itself, not a box
    bool operator==(const Message &) const = default;
};

void PrintTo(const Message &message, std::ostream *os);

// Checks the box of the program's error handler: "Ошибка возникла в: <routine>", the error's line as given, and
// a line naming the statement.
void expectErrorBox(const Message &box, const QString &routine, const QString &errorLine);

// Installs itself as the program's prompter while it lives.
//
// A box with only OK has one possible answer: it is answered OK and takes nothing from the script. A box
// with a choice (OK and Cancel, Yes and No, ...) takes the next answer of the script; when the script has
// run out, or the answer is not one of the box's buttons, the test fails at once, naming the message, and
// the box is answered Cancel (or No). Answers left over when the prompter goes away fail the test too.
// A prompter told to accept beyond its script answers OK (or Yes, or Save) once the script has run out instead.
class ScriptedPrompter : public framework::Prompter
{
public:
    ScriptedPrompter();
    explicit ScriptedPrompter(std::initializer_list<framework::Answer> answers);
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter &) = delete;
    ScriptedPrompter &operator=(const ScriptedPrompter &) = delete;

    framework::Answer ask(
        const QString &text, const QString &title, framework::Buttons buttons, framework::Icon icon) override;
    void notice(const QString &text, int timeoutMs) override;

    // Runs the action once, when the message with this text is shown and before it is answered: what another
    // workstation does while this one waits on its message.
    void whenShown(const QString &text, std::function<void()> action);

    // Appends answers to the script.
    void script(std::initializer_list<framework::Answer> answers);
    void script(const std::vector<framework::Answer> &answers);
    // Appends the closing of the next box with a choice through its window, whatever its buttons: the box
    // answers Cancel, as any prompter may.
    void scriptClosing();
    std::size_t pending() const { return m_answers.size(); }
    void acceptBeyondScript(bool accept = true) { m_accept = accept; }

    const std::vector<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    const Message &last() const; // fails the test when nothing was shown
    void clear(); // forgets the messages, keeps the script

private:
    std::deque<std::optional<framework::Answer>> m_answers; // nullopt: the box is closed
    std::vector<std::pair<QString, std::function<void()>>> m_whenShown;
    std::vector<Message> m_messages;
    bool m_accept = false;
};

} // namespace support
