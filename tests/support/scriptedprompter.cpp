// The prompter of the tests: records every message and answers from a script.
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

namespace support {

namespace {

const char *buttonsName(framework::Buttons buttons)
{
    switch (buttons) {
    case framework::Buttons::Ok:
        return "Ok";
    case framework::Buttons::OkCancel:
        return "OkCancel";
    case framework::Buttons::YesNo:
        return "YesNo";
    case framework::Buttons::YesNoCancel:
        return "YesNoCancel";
    case framework::Buttons::YesNoDefaultNo:
        return "YesNoDefaultNo";
    case framework::Buttons::SaveDiscardCancel:
        return "SaveDiscardCancel";
    }
    // The switch has no default, so only a value outside the enumeration gets here.
    return "?";
}

// Tells whether a box with these buttons could give this answer; ask() checks each scripted answer
// with it. Which button is the default makes no difference.
bool offers(framework::Buttons buttons, framework::Answer answer)
{
    using framework::Answer;
    switch (buttons) {
    case framework::Buttons::Ok:
        return answer == Answer::Ok;
    case framework::Buttons::OkCancel:
        return answer == Answer::Ok || answer == Answer::Cancel;
    case framework::Buttons::YesNo:
    case framework::Buttons::YesNoDefaultNo:
        return answer == Answer::Yes || answer == Answer::No;
    case framework::Buttons::YesNoCancel:
        return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case framework::Buttons::SaveDiscardCancel:
        return answer == Answer::Save || answer == Answer::Discard || answer == Answer::Cancel;
    }
    return false;
}

// The answer given after a script error, so that the code under test can go on: No where the box
// has no Cancel button, Cancel elsewhere.
framework::Answer refusal(framework::Buttons buttons)
{
    return buttons == framework::Buttons::YesNo || buttons == framework::Buttons::YesNoDefaultNo
        ? framework::Answer::No
        : framework::Answer::Cancel;
}

} // namespace

// Googletest finds this by argument-dependent lookup when it prints a Message in a failed check.
// Carriage returns are shown as \r, since a raw one would make a terminal overwrite the line.
void PrintTo(const Message &message, std::ostream *os)
{
    QString text = message.text;
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    *os << '{' << '"' << text.toStdString() << "\" title \"" << message.title.toStdString() << "\" "
        << buttonsName(message.buttons) << " icon " << int(message.icon) << (message.notice ? " notice" : "") << '}';
}

ScriptedPrompter::ScriptedPrompter()
{
    framework::setPrompter(this);
}

ScriptedPrompter::ScriptedPrompter(std::initializer_list<framework::Answer> answers) : ScriptedPrompter()
{
    script(answers);
}

ScriptedPrompter::~ScriptedPrompter()
{
    // Leaves no prompter installed; one that was set before this object is not brought back.
    framework::setPrompter(nullptr);
    EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " scripted answer(s) were never asked for";
}

framework::Answer ScriptedPrompter::ask(
    const QString &text, const QString &title, framework::Buttons buttons, framework::Icon icon)
{
    // Recorded before anything else, so the action below already sees this message in messages(),
    // and a message that fails the script is listed too.
    m_messages.push_back({text, title, buttons, icon, false});
    for (auto it = m_whenShown.begin(); it != m_whenShown.end(); ++it) {
        if (it->first == text) {
            // The action is moved out and its entry erased before the call, because it may call
            // whenShown() or raise another message, which changes this vector. The loop then
            // stops, so two actions for one text serve two showings.
            const std::function<void()> action = std::move(it->second);
            m_whenShown.erase(it);
            action();
            break;
        }
    }
    // Comes before the script is looked at, so an OK box uses up no answer.
    if (buttons == framework::Buttons::Ok)
        return framework::Answer::Ok;
    // Accepting starts only once the script is empty; scripted answers go first even when it is
    // on.
    if (m_answers.empty() && m_accept) {
        if (buttons == framework::Buttons::OkCancel)
            return framework::Answer::Ok;
        return buttons == framework::Buttons::SaveDiscardCancel ? framework::Answer::Save : framework::Answer::Yes;
    }
    if (m_answers.empty()) {
        ADD_FAILURE() << "the script has run out at the message \"" << text.toStdString() << "\" ("
                      << buttonsName(buttons) << ")";
        return refusal(buttons);
    }
    // Copied before pop_front() destroys the element. An action that raised its own box has taken
    // its answer from the front by now.
    const std::optional<framework::Answer> step = m_answers.front();
    m_answers.pop_front();
    // A scripted closing skips the offers() check, so even a Yes/No box returns Cancel here.
    if (!step)
        return framework::Answer::Cancel;
    const framework::Answer answer = *step;
    // The wrong answer is already used up. With Save scripted for a Yes/No box, the test fails,
    // the box gets No, and the next box takes the next answer.
    if (!offers(buttons, answer)) {
        ADD_FAILURE() << "scripted answer " << int(answer) << " is not a button of \"" << text.toStdString() << "\" ("
                      << buttonsName(buttons) << ")";
        return refusal(buttons);
    }
    return answer;
}

// Takes no answer and runs no whenShown() action; the timeout is ignored.
void ScriptedPrompter::notice(const QString &text, int)
{
    m_messages.push_back({text, QString(), framework::Buttons::Ok, framework::Icon::None, true});
}

void ScriptedPrompter::whenShown(const QString &text, std::function<void()> action)
{
    m_whenShown.emplace_back(text, std::move(action));
}

void ScriptedPrompter::script(std::initializer_list<framework::Answer> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void ScriptedPrompter::script(const std::vector<framework::Answer> &answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void ScriptedPrompter::scriptClosing()
{
    m_answers.push_back(std::nullopt);
}

// Notices are included, in the order they were shown among the boxes.
QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Message &m : m_messages)
        out << m.text;
    return out;
}

const Message &ScriptedPrompter::last() const
{
    // Static, so the returned reference stays valid when nothing was shown. A reference to a real
    // message lasts only until the next message or clear().
    static const Message none;
    if (m_messages.empty()) {
        ADD_FAILURE() << "no message was shown";
        return none;
    }
    return m_messages.back();
}

void ScriptedPrompter::clear()
{
    m_messages.clear();
}

void expectErrorBox(const Message &box, const QString &routine, const QString &errorLine)
{
    const QStringList lines = box.text.split(QLatin1Char('\r'));
    // ASSERT leaves this function at once, so the at() calls below have their three lines. The
    // caller's test still goes on.
    ASSERT_EQ(lines.size(), 3) << box.text.toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("Ошибка возникла в: ") + routine);
    EXPECT_EQ(lines.at(1), errorLine);
    // Only the start of the third line is checked, so the statement named after it may be
    // anything.
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("В операторе: "))) << lines.at(2).toStdString();
}

} // namespace support
