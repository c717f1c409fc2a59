// The real prompter: every message of the program as a QMessageBox over the active window.
#include "framework/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace framework {

namespace {

// Shown in the title bar of a box that has no title of its own.
const QString DefaultTitle = QStringLiteral("Вирандо");

// Icon::Exclamation has the same value as Icon::Warning, so it takes the Warning case; a label of
// its own would be a duplicate and not compile.
QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Texts keep the carriage returns they are built with; a label breaks lines only at line feeds.
QString displayed(const QString &text)
{
    QString shown = text;
    // The pairs go first: "a\r\nb" becomes "a\nb". Were lone carriage returns replaced before
    // them, the pair would turn into two line feeds and show an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

class MessageBoxPrompter : public Prompter
{
public:
    // Builds the box on the stack, gives it the buttons of the chosen set, blocks in exec() and
    // translates the clicked button into an Answer. Each set names its escape button, so Escape or
    // closing the window is answered like a click on that button.
    Answer ask(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        QMessageBox box(boxIcon(icon), title.isEmpty() ? DefaultTitle : title, displayed(text), QMessageBox::NoButton,
            QApplication::activeWindow());
        // Under Qt's default AutoText a message that looks like HTML would be rendered as markup
        // instead of shown literally.
        box.setTextFormat(Qt::PlainText);
        switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case Buttons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            // Enter and Escape both give No here; Yes has to be chosen deliberately.
            box.setEscapeButton(QMessageBox::No);
            break;
        case Buttons::SaveDiscardCancel:
            // This comes before the setText() calls, since button() returns null until the
            // standard buttons exist.
            box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            // The texts are the program's own, whatever translation of the toolkit is loaded.
            box.button(QMessageBox::Save)->setText(QStringLiteral("Сохранить"));
            box.button(QMessageBox::Discard)->setText(QStringLiteral("Не сохранять"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("Отмена"));
            box.setDefaultButton(QMessageBox::Save);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        }
        box.exec();
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Save:
            return Answer::Save;
        case QMessageBox::Discard:
            return Answer::Discard;
        // Ok has no case of its own and is answered here.
        default:
            return Answer::Ok;
        }
    }

    void notice(const QString &text, int timeoutMs) override
    {
        QMessageBox box(
            QMessageBox::NoIcon, DefaultTitle, displayed(text), QMessageBox::Ok, QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        // The box is the timer's context object: if the user closes it early, its destruction
        // cancels the call, and the lambda never touches a dead box.
        QTimer::singleShot(timeoutMs, &box, [&box] { box.done(0); });
        box.exec();
    }
};

MessageBoxPrompter &realPrompter()
{
    // Built on the first call that finds no prompter installed, and kept until the program ends.
    static MessageBoxPrompter real;
    return real;
}

// Not owned: whoever installs a prompter keeps it alive until it is replaced or reset with
// nullptr.
Prompter *installed = nullptr;

} // namespace

Prompter &prompter()
{
    // Chosen anew on each call, so a reference kept from an earlier call does not follow a later
    // setPrompter().
    return installed ? *installed : realPrompter();
}

void setPrompter(Prompter *prompter)
{
    installed = prompter;
}

} // namespace framework
