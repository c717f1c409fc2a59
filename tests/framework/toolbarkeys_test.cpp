// The record toolbar driven by keys only: each button's keys do what its click does, in the mode the key
// belongs to, from wherever the focus stands in the form; Tab reaches the buttons.
#include "formfixture.h"

using fixture::TestForm;
using fixture::typeText;
using framework::Answer;
using framework::Buttons;
using framework::Icon;
using support::Message;
using support::ScriptedPrompter;

namespace {

// One row of the navigation table: the test clicks forward `startRow` times, presses `keys` once
// and compares the name then shown with `expected`.
struct NavigationCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only ASCII letters, digits and underscores, as GoogleTest demands.
    const char *name;
    int startRow; // 0-based record the form stands on
    QKeyCombination keys;
    // UTF-8 bytes, decoded with `fromUtf8` before the comparison.
    const char *expected;
};

class ToolbarKeysTest : public fixture::FormTest
{
protected:
    // Call this before the first `press`: Qt has no focus widget until one of the application's
    // windows is active, so activation comes first and the name box takes the focus after it.
    TestForm &openActive()
    {
        TestForm &f = open();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.txtName->setFocus();
        return f;
    }
    // A key pressed where the focus is, as a person presses it.
    static void press(QKeyCombination keys)
    {
        // The focus widget is looked up anew at each press, so a key follows wherever the previous
        // one moved the focus; the Tab test depends on this. Something must hold the focus.
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    }
};

class ToolbarNavigationKeysTest : public ToolbarKeysTest, public ::testing::WithParamInterface<NavigationCase>
{
};

TEST_P(ToolbarNavigationKeysTest, MovesAsItsButtonFromTheNameBox)
{
    storeOwners({"Аа", "Бб", "Вв"});
    openActive();
    // The form opens on the first record, so `startRow` 2 means two clicks: Аа to Бб to Вв.
    for (int i = 0; i < GetParam().startRow; ++i)
        click(bar().cmdNext);
    form->txtName->setFocus();
    press(GetParam().keys);
    EXPECT_EQ(currentName(), QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(QApplication::focusWidget(), form->txtName) << "the focus stays where it was";
}

// The last row tries the edge: two clicks already reach Вв, the third of three records, and one
// more step forward must leave it there.
INSTANTIATE_TEST_SUITE_P(Keys, ToolbarNavigationKeysTest,
    ::testing::Values(NavigationCase {"AltEndToTheLast", 0, Qt::ALT | Qt::Key_End, "Вв"},
        NavigationCase {"AltHomeToTheFirst", 2, Qt::ALT | Qt::Key_Home, "Аа"},
        NavigationCase {"AltPgDownToTheNext", 0, Qt::ALT | Qt::Key_PageDown, "Бб"},
        NavigationCase {"AltPgUpToThePrevious", 2, Qt::ALT | Qt::Key_PageUp, "Бб"},
        NavigationCase {"AltPgDownStaysAtTheLast", 2, Qt::ALT | Qt::Key_PageDown, "Вв"}),
    [](const ::testing::TestParamInfo<NavigationCase> &i) { return std::string(i.param.name); });

TEST_F(ToolbarKeysTest, CtrlEEditsCtrlSSavesAndTheKeysOfTheOtherModeDoNothing)
{
    storeOwners({"Аа", "Бб"});
    ScriptedPrompter prompts;
    TestForm &f = openActive();
    press(Qt::Key_Escape); // reverting belongs to editing
    press(Qt::CTRL | Qt::Key_S); // and so does saving
    EXPECT_FALSE(bar().EditMode);

    press(Qt::CTRL | Qt::Key_E);
    ASSERT_TRUE(bar().EditMode);
    EXPECT_FALSE(bar().AddMode);
    // With the old text selected, typing replaces it, so the box holds just Яя.
    f.txtName->selectAll();
    typeText(f.txtName, QStringLiteral("Яя"));
    press(Qt::Key_Insert); // adding belongs to viewing: nothing is saved or added
    press(Qt::CTRL | Qt::Key_N);
    EXPECT_TRUE(bar().EditMode);
    // The edit is still only in the form, so the stored names must be the old ones until Ctrl+S.
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));

    press(Qt::CTRL | Qt::Key_S);
    EXPECT_FALSE(bar().EditMode);
    EXPECT_EQ(storedNames(), QStringList({"Яя", "Бб"}));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ToolbarKeysTest, EscRevertsAnEditAndAnAdd)
{
    storeOwners({"Аа", "Бб"});
    TestForm &f = openActive();
    press(Qt::CTRL | Qt::Key_E);
    f.txtName->selectAll();
    typeText(f.txtName, QStringLiteral("Яя"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar().EditMode);
    EXPECT_EQ(currentName(), "Аа");

    press(Qt::Key_Insert);
    ASSERT_TRUE(bar().AddMode);
    // The record being added counts at once: two stored plus one pending makes 3, and Esc brings
    // it back to 2.
    EXPECT_EQ(owners().recordCount(), 3);
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar().EditMode);
    EXPECT_EQ(owners().recordCount(), 2);
    // Reverting an add returns to the record the form stood on before it.
    EXPECT_EQ(currentName(), "Аа");
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
}

TEST_F(ToolbarKeysTest, CtrlNAddsAndCtrlSStoresTheTypedRecord)
{
    storeOwners({"Аа"});
    TestForm &f = openActive();
    press(Qt::CTRL | Qt::Key_N);
    ASSERT_TRUE(bar().AddMode);
    f.txtName->setFocus();
    typeText(f.txtName, QStringLiteral("Гг"));
    press(Qt::CTRL | Qt::Key_S); // the box being typed in is read before the save, as for a click
    EXPECT_FALSE(bar().EditMode);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Гг"}));
}

TEST_F(ToolbarKeysTest, DelAsksTheDeleteQuestionAndInABoxBeingEditedDeletesALetter)
{
    storeOwners({"Аа", "Бб"});
    // Answers are used up in order: the first Del is refused and both records stay, the second is
    // accepted and Аа goes.
    ScriptedPrompter prompts {Answer::No, Answer::Yes};
    TestForm &f = openActive();
    press(Qt::Key_Delete);
    EXPECT_EQ(prompts.last(),
        (Message {QStringLiteral("Вы хотите удалить эту запись?"), QStringLiteral("Внимание!"), Buttons::YesNoDefaultNo,
            Icon::Question}));
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    press(Qt::Key_Delete);
    EXPECT_EQ(storedNames(), QStringList({"Бб"}));
    EXPECT_EQ(prompts.messages().size(), 2u);

    press(Qt::CTRL | Qt::Key_E);
    f.txtName->setFocus();
    // After the deletion the form stands on Бб; with the cursor before its first letter, Del
    // removes Б and leaves б.
    f.txtName->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(f.txtName->text(), QStringLiteral("б"));
    EXPECT_EQ(prompts.messages().size(), 2u) << "no question while editing";
}

TEST_F(ToolbarKeysTest, TabReachesTheButtonsAndSpaceClicksThem)
{
    storeOwners({"Аа", "Бб", "Вв"});
    openActive();
    QStringList reached;
    // Names are gathered over a fixed number of Tabs and then only looked up, so the tab order
    // itself is not checked.
    for (int i = 0; i < 14; ++i) {
        press(Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    // The first, previous and print buttons are disabled at the first record of a table without a report.
    for (const char *name : {"cmdNext", "cmdEnd", "cmdFind", "cmdAdd", "cmdEdit", "cmdDelete", "cmdExit"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name))) << name << " in " << reached.join(' ').toStdString();
    // Space goes to the focused widget, so the button must take the focus first; from the first
    // record it then jumps to Вв.
    form->findChild<QToolButton *>("cmdEnd")->setFocus();
    press(Qt::Key_Space);
    EXPECT_EQ(currentName(), "Вв");
}

TEST_F(ToolbarKeysTest, AClickLeavesTheFocusInTheBox)
{
    storeOwners({"Аа", "Бб"});
    TestForm &f = openActive();
    // The focus set by `openActive` must outlast the click, so that the next key still goes to the
    // name box.
    click(bar().cmdNext);
    EXPECT_EQ(QApplication::focusWidget(), f.txtName);
}

} // namespace
