// Adding without a form: the rules of the toolbar's add over a session of its own, the add-option dialog's
// choice handed in by a runner of the test, and the questions answered through the scripted prompter.
#include "formfixture.h"
#include "framework/addoptionrunner.h"
#include "framework/recordadder.h"

using framework::Answer;
using framework::Buttons;
using framework::Icon;
using framework::RecordAdder;
using support::Message;

namespace {

// Drives RecordAdder over a session with buffered owners and pets, and checks what was added,
// which record is current and that nothing is stored before a save. AdderTest opens both tables
// and supplies the link between them. The factory from choosing() makes a ChosenRunner, which
// answers at once and copies the key it received into the fixture, where the test can still read
// it once the runner is gone. Added rows are looked for through the cursors, stored ones by SQL.
const QString attention = QStringLiteral("Внимание!");

// Stands for the add-option dialog: takes the choice the test made and notes what it was handed.
class ChosenRunner : public framework::addoptionrunner
{
public:
    // The pointer is only borrowed: its target must live until RunAddForm() has run.
    ChosenRunner(int option, QVariant *handedKey) : m_option(option), m_handedKey(handedKey) { }
    // Expects KeyValue to be filled in already, and leaves the choice in AddOption for the adder
    // to act on. No window is opened.
    void RunAddForm() override
    {
        *m_handedKey = KeyValue;
        AddOption = m_option;
    }

private:
    int m_option;
    QVariant *m_handedKey;
};

class AdderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // storeRows() returns the codes given to the rows, in their order: codes[0] is "Аа",
        // codes[1] is "Бб".
        codes = support::storeRows(*db, "owners", {"name"}, {{"Аа"}, {"Бб"}});
        session = std::make_unique<store::DataSession>(*db);
        owners = &support::openBuffered(*session, "owners");
        pets = &support::openBuffered(*session, "pets");
        // Pets were opened last, so owners is selected explicitly, and the tests start on its
        // first row.
        session->select("owners");
        owners->goTop();
    }

    // The owners and their pets, linked by the owner's code, as the test form's relation declares them.
    static RecordAdder::GridLink link(const QString &childTag = QStringLiteral("ownercode"))
    {
        RecordAdder::GridLink l;
        l.parentAlias = "owners";
        l.parentKeyField = "code";
        l.childAlias = "pets";
        l.childTag = childTag;
        return l;
    }

    // The factory captures this fixture and must not outlive it. Each call makes a new runner with
    // the same option.
    RecordAdder::RunnerFactory choosing(int option)
    {
        return [this, option] { return std::make_unique<ChosenRunner>(option, &handedKey); };
    }

    QTemporaryDir dir;
    support::TestDatabase db {dir.filePath("data/virando.db"), fixture::define};
    QList<qint64> codes;
    std::unique_ptr<store::DataSession> session;
    // Both cursors belong to the session; the pointers are good only as long as it is.
    store::Cursor *owners = nullptr;
    store::Cursor *pets = nullptr;
    QVariant handedKey;
};

// One choice in the dialog and the state expected after it. By the cases below, 0 adds nothing, 1
// an owner and 2 a pet for the current owner.
struct OptionCase
{
    const char *name;
    int option;
    bool added;
    int owners; // rows the owners' table shows afterwards
    int pets;
    bool newOwnerCurrent;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const OptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridOption : public AdderTest, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(GridOption, AddsWhereTheDialogChose)
{
    const OptionCase &c = GetParam();
    support::ScriptedPrompter prompts;
    // Leaving the first row lets the test tell the current owner's code and position from those of
    // the row it started on.
    owners->skip(1); // the second owner is current
    RecordAdder adder(*session, prompts, nullptr);

    EXPECT_EQ(adder.addWithGrid(*owners, link(), choosing(c.option)), c.added);
    EXPECT_EQ(handedKey.toLongLong(), codes[1]) << "the dialog starts from the current owner's code";
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(owners->recordCount(), c.owners);
    EXPECT_EQ(pets->recordCount(), c.pets);
    // The state of the current row answers two questions at once: whether an owner was added and
    // whether the pointer moved to it.
    EXPECT_EQ(owners->rowState() == store::RowState::Appended, c.newOwnerCurrent);
    if (!c.newOwnerCurrent) {
        EXPECT_EQ(owners->value("name").toString().trimmed(), "Бб") << "the pointer stays where it was";
    }
    if (c.pets > 0) {
        pets->goTop();
        EXPECT_EQ(pets->value("ownercode").toLongLong(), codes[1]) << "a new pet belongs to the current owner";
        EXPECT_EQ(pets->rowState(), store::RowState::Appended);
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM owners").toInt(), 2) << "nothing is stored before the save";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pets").toInt(), 0);
}

// Each case starts from two stored owners and no pets, so "owner_only" ends with 3 and 0,
// "pet_only" with 2 and 1. The case's name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, GridOption,
    ::testing::Values(OptionCase {"cancelled", 0, false, 2, 0, false}, OptionCase {"owner_only", 1, true, 3, 0, true},
        OptionCase {"pet_only", 2, true, 2, 1, false}),
    [](const ::testing::TestParamInfo<OptionCase> &info) { return std::string(info.param.name); });

// A child tag the child table does not have gives its key no type, which no parent key agrees with.
TEST_F(AdderTest, KeysOfDisagreeingTypesAskWhetherToAddAnOwnerOnly)
{
    const Message question {QStringLiteral("Поля, связывающие родительскую и дочернюю таблицы, имеют разный тип "
                                           "данных. Хотите ли вы добавить новую запись в родительскую таблицу?"),
        attention, Buttons::YesNo, Icon::Question};
    // No comes first because it leaves the two owners as they were. Yes adds one and nothing
    // reverts it, so in the other order No would start with three.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        support::ScriptedPrompter prompts {answer};
        bool runnerMade = false;
        const RecordAdder::RunnerFactory runner = [&] {
            runnerMade = true;
            // Option 2 would add a pet if the runner were ever used, so the pet count below would
            // give it away as well.
            return std::make_unique<ChosenRunner>(2, &handedKey);
        };
        const bool yes = answer == Answer::Yes;
        EXPECT_EQ(RecordAdder(*session, prompts, nullptr).addWithGrid(*owners, link("nosuchtag"), runner), yes);
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_EQ(prompts.messages().front(), question);
        EXPECT_FALSE(runnerMade) << "the option dialog is never shown";
        EXPECT_EQ(owners->recordCount(), yes ? 3 : 2);
        EXPECT_EQ(pets->recordCount(), 0);
    }
}

TEST_F(AdderTest, ARunnerThatCannotBeMadeIsSaidAndAddsNothing)
{
    support::ScriptedPrompter prompts;
    // An empty pointer is how a factory reports that it could not make the dialog.
    const RecordAdder::RunnerFactory none = [] { return std::unique_ptr<framework::addoptionrunner>(); };
    EXPECT_FALSE(RecordAdder(*session, prompts, nullptr).addWithGrid(*owners, link(), none));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last(),
        (Message {QStringLiteral("Невозможно создать класс формы 'Добавить запись'. Проверьте библиотеку классов "
                                 "программы или переустановите ее."),
            attention}));
    EXPECT_EQ(owners->recordCount(), 2);
    EXPECT_EQ(pets->recordCount(), 0);
}

// Option 3 adds an owner and then a pet for it. The new owner's name is blank and collides with
// the stored blank one, so the error arrives before any pet is appended. Three owners remain: the
// two from SetUp() and the blank one.
TEST_F(AdderTest, ANewOwnerRepeatingAStoredNameIsRevertedBeforeItsPetIsAdded)
{
    support::storeRows(*db, "owners", {"name"}, {{""}}); // a stored owner with a blank name
    owners->goTop();
    owners->setValue("name", "Ав"); // a pending change of the owners' table, reverted with the new owner
    support::ScriptedPrompter prompts;
    // Caught by hand, since the number and the statement of the error are checked as well as its
    // type.
    try {
        RecordAdder(*session, prompts, nullptr).addWithGrid(*owners, link(), choosing(3));
        ADD_FAILURE() << "no uniqueness error";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), store::UniqueIndexViolated);
        EXPECT_EQ(e.statement(), "INDEX owners_name");
    }
    EXPECT_TRUE(prompts.messages().empty()) << "the toolbar's handler tells the user";
    EXPECT_FALSE(owners->hasPendingChanges());
    EXPECT_EQ(owners->recordCount(), 3);
    EXPECT_EQ(pets->recordCount(), 0);
}

// Trailing blanks do not make a name different: "Бб   " still repeats "Бб". The row under test is
// the one just appended, because checkUnique() works on the cursor's current row.
TEST_F(AdderTest, TheUniquenessCheckComparesTheCurrentRowWithEveryOther)
{
    struct Case
    {
        const char *name;
        QString newName;
        bool repeats;
    };
    for (const Case &c : {Case {"distinct", "Вв", false}, Case {"stored_name", "Бб", true},
             Case {"padded_like_the_stored", "Бб   ", true}}) {
        SCOPED_TRACE(c.name);
        owners->append();
        owners->setValue("name", c.newName);
        if (c.repeats)
            EXPECT_THROW(RecordAdder::checkUnique(*owners), store::Error);
        else
            EXPECT_NO_THROW(RecordAdder::checkUnique(*owners));
        // Takes the appended row away, so that the next name is compared with the two stored
        // owners only.
        owners->revert();
    }
}

TEST_F(AdderTest, WithoutAGridABufferedTableTakesABlankRecordWithItsCode)
{
    support::ScriptedPrompter prompts;
    EXPECT_TRUE(RecordAdder(*session, prompts, nullptr).addWithoutGrid(*owners, false));
    EXPECT_EQ(owners->rowState(), store::RowState::Appended);
    // The code is there before any save, and is higher than that of the last stored owner.
    EXPECT_GT(owners->value("code").toLongLong(), codes[1]);
    EXPECT_EQ(owners->value("name").toString().trimmed(), "");
    EXPECT_EQ(owners->recordCount(), 3);
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
