// A form closed through its window with an edit in progress: the question and its three answers, a save that
// fails keeping the form open; the real message box's default buttons pressed with Enter and Esc.
#include "formfixture.h"
#include "framework/prompter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using fixture::TestForm;
using fixture::typeText;
using framework::Answer;
using framework::Buttons;
using framework::Icon;
using support::Message;
using support::ScriptedPrompter;

namespace {

// Checks what happens to an unfinished edit of an owner's name, and how real message boxes react
// to keys. In the closing tests a ScriptedPrompter supplies the answers and records each message,
// and the tests then compare the stored names, the pending changes and whether the form still
// exists. The remaining tests let a real QMessageBox appear and operate it from a timer that fires
// while the box is blocking the caller. The last test joins both halves, using the owners form
// with a real box.
const QString attention = QStringLiteral("Внимание!");
const QString closeQuestion
    = QStringLiteral("Не сохранены изменения в окне «Владельцы». Сохранить их перед закрытием окна?");

class UnsavedEditsTest : public fixture::FormTest
{
protected:
    // Leaves the edit pending, since nothing here saves it. Selecting the old text first makes
    // typing replace it: "Аа" becomes "Жж", not "АаЖж".
    void retype(const QString &name)
    {
        click(bar().cmdEdit);
        form->txtName->setFocus();
        form->txtName->selectAll();
        typeText(form->txtName, name);
    }
    bool closeForm()
    {
        const bool closed = form->close();
        // Deletion on close is only posted as an event, and no event loop is running here to
        // deliver it. Sending it now lets callers test form.isNull() straight away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
};

struct CloseCase
{
    // Also becomes the suffix of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there.
    const char *name;
    Answer answer;
    bool closes;
    QStringList stored;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CloseCase; otherwise failures would print the raw bytes.
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class CloseAnswers : public UnsavedEditsTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseAnswers, ClosingWhileEditingAsksAndTheAnswerDecides)
{
    const CloseCase &c = GetParam();
    storeOwners({"Аа", "Бб"});
    ScriptedPrompter prompts {c.answer};
    open();
    retype("Жж");

    EXPECT_EQ(closeForm(), c.closes);

    EXPECT_EQ(prompts.messages(),
        (std::vector<Message> {{closeQuestion, attention, Buttons::SaveDiscardCancel, Icon::Warning}}));
    EXPECT_EQ(storedNames(), c.stored);
    EXPECT_EQ(form.isNull(), c.closes);
    // Cancel must leave the edit as it was. The form may be used only in this branch, because
    // after the other answers it is already deleted.
    if (!c.closes) {
        EXPECT_TRUE(bar().EditMode);
        EXPECT_EQ(form->txtName->text(), QStringLiteral("Жж"));
        EXPECT_TRUE(owners().hasPendingChanges());
    }
}

// "Жж" is typed over the first owner, so only Save changes the stored list. Discard and Cancel
// store the same names and differ in whether the form closes.
INSTANTIATE_TEST_SUITE_P(Answers, CloseAnswers,
    ::testing::Values(CloseCase {"Save", Answer::Save, true, {"Жж", "Бб"}},
        CloseCase {"Discard", Answer::Discard, true, {"Аа", "Бб"}},
        CloseCase {"Cancel", Answer::Cancel, false, {"Аа", "Бб"}}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

TEST_F(UnsavedEditsTest, ASaveThatFailsOnClosingKeepsTheFormOpen)
{
    storeOwners({"Аа", "Бб"});
    ScriptedPrompter prompts {Answer::Save};
    open();
    retype("Бб"); // the name of the other owner: the unique index refuses it

    EXPECT_FALSE(closeForm());

    EXPECT_EQ(prompts.texts(),
        (QStringList {closeQuestion, QStringLiteral("Ошибка при обновлении таблицы: Нарушение уникальности индекса")}));
    // An assertion that stops the test, because the next line dereferences the form.
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
}

TEST_F(UnsavedEditsTest, EditingWithNothingChangedClosesWithoutAQuestion)
{
    storeOwners({"Аа"});
    // No answer is scripted, as edit mode without a changed value must not raise a question.
    ScriptedPrompter prompts;
    open();
    click(bar().cmdEdit);
    EXPECT_TRUE(closeForm());
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_TRUE(form.isNull());
}

// ---- the real message box ------------------------------------------------------------------------------

// Presses the key on the message box once it is shown and waits for its answer; reads the box first.
struct Pressed
{
    Answer answer = Answer::Ok;
    QStringList buttonTexts;
    QString defaultText;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// ask() has to block until the box closes: the timer is queued first, runs inside the box's event
// loop and writes to out by reference.
Pressed pressOnShownBox(Qt::Key key, const std::function<Answer()> &ask)
{
    Pressed out;
    QTimer::singleShot(0, [&out, key] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box is shown";
            // Rejects any box that is open but not active, so that ask() can return instead of
            // hanging the test run.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *any = qobject_cast<QMessageBox *>(w))
                    any->reject();
            return;
        }
        for (QAbstractButton *b : box->buttons())
            out.buttonTexts << b->text();
        // Button order on screen depends on the platform's style, so the texts are sorted and
        // expected lists must be sorted too.
        out.buttonTexts.sort();
        out.defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        out.defaultButton = box->standardButton(box->defaultButton());
        // Comes last because the key closes the box.
        QTest::keyClick(box, key);
    });
    out.answer = ask();
    return out;
}

struct KeyCase
{
    const char *name;
    Buttons buttons;
    Qt::Key key;
    Answer answer;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class RealBoxKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(RealBoxKeys, EnterTakesTheDefaultButtonAndEscTheSafeOne)
{
    const KeyCase &c = GetParam();
    const Pressed pressed = pressOnShownBox(
        c.key, [&c] { return framework::prompter().ask(QStringLiteral("Вопрос"), attention, c.buttons); });
    EXPECT_EQ(pressed.answer, c.answer);
}

// Enter follows the default button, so it gives No for YesNoDefaultNo but Yes for YesNo.
INSTANTIATE_TEST_SUITE_P(Boxes, RealBoxKeys,
    ::testing::Values(KeyCase {"DefaultNoEnter", Buttons::YesNoDefaultNo, Qt::Key_Return, Answer::No},
        KeyCase {"DefaultNoEsc", Buttons::YesNoDefaultNo, Qt::Key_Escape, Answer::No},
        KeyCase {"YesNoEnter", Buttons::YesNo, Qt::Key_Return, Answer::Yes},
        KeyCase {"SaveDiscardCancelEnter", Buttons::SaveDiscardCancel, Qt::Key_Return, Answer::Save},
        KeyCase {"SaveDiscardCancelEsc", Buttons::SaveDiscardCancel, Qt::Key_Escape, Answer::Cancel}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(RealBox, TheThreeButtonsOfTheUnsavedQuestionAreTheProgramsOwn)
{
    const Pressed pressed = pressOnShownBox(
        Qt::Key_Escape, [] { return framework::prompter().ask(closeQuestion, attention, Buttons::SaveDiscardCancel); });
    EXPECT_EQ(pressed.buttonTexts, (QStringList {"Не сохранять", "Отмена", "Сохранить"}));
    EXPECT_EQ(pressed.defaultText, QStringLiteral("Сохранить"));
}

TEST_F(UnsavedEditsTest, EnterOnTheRealDeleteQuestionDeletesNothing)
{
    storeOwners({"Аа", "Бб"});
    open();
    const Pressed pressed = pressOnShownBox(Qt::Key_Return, [this] {
        click(bar().cmdDelete);
        // Only fills the return type, since a click yields no answer; the outcome is judged by the
        // data below.
        return Answer::Ok;
    });
    EXPECT_EQ(pressed.defaultButton, QMessageBox::No);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    EXPECT_FALSE(owners().hasPendingChanges());
    EXPECT_EQ(currentName(), QStringLiteral("Аа"));
}

} // namespace
