// Saving without a form: the rules of the toolbar's save over a session of its own, with another
// workstation changing rows under it and the questions answered through the scripted prompter.
#include "framework/recordsaver.h"
#include "store/datasession.h"
#include "support/bufferedrows.h"
#include "support/rawsql.h"
#include "support/scriptedprompter.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <optional>

using framework::Answer;
using framework::Buttons;
using framework::Icon;
using support::Message;

namespace {

// The title expected on the saver's messages; the tests compare whole messages, so text and title
// must match to the letter.
const QString attention = QStringLiteral("Внимание!");
const QString conflictQuestion
    = QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?");

// A schema of its own, smaller than the form fixture's. Nothing in it ties pets to owners, so a
// test that depends on the order of saving adds a trigger for it.
void define(store::Database &db)
{
    using store::FieldDef;
    store::TableDef owners;
    owners.name = "owners";
    owners.assignsCode = true;
    owners.fields = {FieldDef::integer("code"), FieldDef::text("name", 20), FieldDef::integer("qty")};
    // The index refuses a repeated name; tests make a table's save fail by giving one owner the
    // other's name.
    owners.indexes = {store::IndexDef {"owners_name", {"name"}, true}};
    db.defineTable(owners);

    store::TableDef pets;
    pets.name = "pets";
    pets.fields = {FieldDef::integer("ownercode"), FieldDef::text("pname", 15)};
    db.defineTable(pets);
}

// Gives each test two stored owners and a session with a buffered owners cursor. Edits stay in the
// cursor until RecordSaver commits them, so a test can change the same rows from another
// workstation in between.
class SaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Stored before the cursor is opened, so that the cursor reads both rows.
        support::storeRows(*db, "owners", {"name", "qty"}, {{"Аа", 1}, {"Бб", 2}});
        session = std::make_unique<store::DataSession>(*db);
        owners = &support::openBuffered(*session, "owners");
    }

    // Another workstation renames the first owner and commits.
    void renamedElsewhere(const QString &name)
    {
        // Has its own database and session, and this test's cursor is not refreshed. The cursor
        // therefore still holds the old name, which is what makes the next save of that row a
        // conflict.
        auto other = db.otherWorkstation();
        store::DataSession s(*other);
        store::Cursor &o = support::openBuffered(s, "owners");
        o.goTop();
        o.setValue("name", name);
        ASSERT_TRUE(o.commit().ok());
    }

    QStringList storedNames() const
    {
        QStringList out;
        support::SqlRows q = db.run("SELECT name FROM owners ORDER BY code");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The members build on each other in this order and are destroyed in reverse: session,
    // database, folder.
    QTemporaryDir dir;
    support::TestDatabase db {dir.filePath("data/virando.db"), define};
    std::unique_ptr<store::DataSession> session;
    // Belongs to the session. A test that replaces the session must open the cursor again, or this
    // pointer is left dangling.
    store::Cursor *owners = nullptr;
};

struct ConflictCase
{
    const char *name;
    std::optional<Answer> answer; // nullopt: the question is closed through its window, answering Cancel
    bool overwriteRefused; // the database refuses this workstation's value
    bool saved;
    // The first owner's name after the save, expected both in the database and in the cursor.
    QString stored;
    // Every text shown, in order, the conflict question first.
    QStringList messages;
};

void PrintTo(const ConflictCase &c, std::ostream *os)
{
    *os << c.name;
}

class Conflict : public SaverTest, public ::testing::WithParamInterface<ConflictCase>
{
};

TEST_P(Conflict, IsAskedAboutAndAnsweredThroughThePrompter)
{
    const ConflictCase &c = GetParam();
    // The condition names this workstation's value alone, so the other workstation's rename still
    // goes through and only the overwrite is refused.
    if (c.overwriteRefused)
        db.run("CREATE TRIGGER refuse_ours BEFORE UPDATE ON owners WHEN NEW.name = 'Наше' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    support::ScriptedPrompter prompts;
    if (c.answer)
        prompts.script({*c.answer});
    else
        prompts.scriptClosing();
    // The edit comes before the rename elsewhere, so it rests on the old name "Аа" and meets a row
    // that has changed since.
    owners->goTop();
    owners->setValue("name", "Наше");
    renamedElsewhere("Чужое");

    // Two empty names mean that no parent and child are given, so the tables are saved in the
    // session's own order.
    EXPECT_EQ(framework::RecordSaver(*session, prompts).save({}, {}), c.saved);
    EXPECT_EQ(prompts.texts(), c.messages);
    EXPECT_EQ(prompts.messages().front(), (Message {conflictQuestion, attention, Buttons::YesNo, Icon::Exclamation}));
    EXPECT_EQ(prompts.last().title, attention);
    EXPECT_EQ(storedNames(), QStringList({c.stored, "Бб"}));
    EXPECT_FALSE(owners->hasPendingChanges()) << "saved or reverted, never left half way";
    owners->goTop();
    // After a revert the cursor must show "Чужое", the value now stored, and not "Аа", which it
    // held before the edit.
    EXPECT_EQ(owners->value("name").toString().trimmed(), c.stored);
}

// The last case answers Yes and still ends with the other workstation's name: the refused
// overwrite adds a second message, the save returns false and the edit is reverted.
INSTANTIATE_TEST_SUITE_P(Answers, Conflict,
    ::testing::Values(ConflictCase {"yes_overwrites", Answer::Yes, false, true, "Наше", {conflictQuestion}},
        ConflictCase {"no_reverts", Answer::No, false, false, "Чужое", {conflictQuestion}},
        ConflictCase {"cancel_by_closing_reverts", std::nullopt, false, false, "Чужое", {conflictQuestion}},
        ConflictCase {"yes_but_the_overwrite_fails", Answer::Yes, true, false, "Чужое",
            {conflictQuestion, QStringLiteral("Невозможно применить изменения.")}}),
    [](const ::testing::TestParamInfo<ConflictCase> &info) { return std::string(info.param.name); });

TEST_F(SaverTest, AFailedTableIsRevertedWithItsMessageAndTheNextIsStillSaved)
{
    support::ScriptedPrompter prompts;
    // Opened after owners, so pets is saved second. That is why the save returns true although
    // owners failed: the result is that of the last table.
    store::Cursor &pets = support::openBuffered(*session, "pets");
    pets.appendRow({1, "Барсик"});
    owners->goTop();
    owners->setValue("name", "Бб"); // repeats the other owner's name
    // Opening pets came later, so owners is selected again here; the last check expects the save
    // to leave it current.
    session->select("owners");

    EXPECT_TRUE(framework::RecordSaver(*session, prompts).save({}, {})) << "the last table handled was saved";
    EXPECT_EQ(prompts.messages(),
        (std::vector<Message> {
            {QStringLiteral("Ошибка при обновлении таблицы: Нарушение уникальности индекса"), attention}}));
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    EXPECT_FALSE(owners->hasPendingChanges());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pets").toInt(), 1);
    EXPECT_EQ(session->currentAlias(), QStringLiteral("owners")) << "the table current on entry";
}

TEST_F(SaverTest, ADeletedCurrentRecordIsCommittedAloneOverwriting)
{
    support::ScriptedPrompter prompts;
    // The pending change is on "Бб", the deletion on "Аа". The save must store the deletion and
    // leave qty 9 in the buffer.
    owners->goBottom();
    owners->setValue("qty", 9); // stays pending
    owners->goTop();
    // Changes the very row that is deleted next. An ordinary edit of it would raise the conflict
    // question; the deletion must go through without one.
    renamedElsewhere("Чужое");
    owners->deleteCurrent();
    ASSERT_TRUE(owners->isCurrentDeleted());

    EXPECT_TRUE(framework::RecordSaver(*session, prompts).save({}, {}));
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(storedNames(), QStringList({"Бб"}));
    EXPECT_TRUE(owners->hasPendingChanges()) << "the other row's change waits for the next save";
}

TEST_F(SaverTest, TheGridsParentIsCommittedBeforeItsChildOpenedFirst)
{
    // The child is first in the session's order; a trigger lets a pet in only beside a stored owner.
    session = std::make_unique<store::DataSession>(*db);
    // Replacing the session destroyed the old cursors. Pets is opened first on purpose, and owners
    // must be assigned again because the fixture's pointer was to a cursor of the old session.
    store::Cursor &pets = support::openBuffered(*session, "pets");
    owners = &support::openBuffered(*session, "owners");
    db.run("CREATE TRIGGER pets_need_owner BEFORE INSERT ON pets WHEN NOT EXISTS "
           "(SELECT 1 FROM owners WHERE code = NEW.ownercode) BEGIN SELECT RAISE(ABORT, 'no owner'); END");
    support::ScriptedPrompter prompts;
    owners->append();
    owners->setValue("name", "Вв");
    // The new owner has its code while still only in the buffer, so the pet can refer to it before
    // either row is stored.
    const qint64 code = owners->value("code").toLongLong();
    pets.appendRow({code, "Шарик"});

    // Naming the parent and the child makes the saver commit owners first, against the session's
    // order; the trigger would refuse the pet otherwise.
    EXPECT_TRUE(framework::RecordSaver(*session, prompts).save("owners", "pets"));
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pets WHERE ownercode = ?", {code}).toInt(), 1);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб", "Вв"}));

    // Without the relation the child goes first and its trigger refuses it.
    owners->append();
    owners->setValue("name", "Гг");
    pets.appendRow({owners->value("code"), "Тузик"});
    framework::RecordSaver(*session, prompts).save({}, {});
    // The same prompter served both saves, so this single text also shows that the first save said
    // nothing.
    EXPECT_EQ(prompts.texts(), QStringList({QStringLiteral("Ошибка при обновлении таблицы: Ошибка триггера.")}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pets").toInt(), 1);
}

// Two tables, owners first: the owners' change meets nothing, the pet was renamed by another workstation.
class TwoTables : public SaverTest
{
protected:
    // The pet is edited here first and renamed elsewhere afterwards, so each test of this class
    // starts with a conflict waiting in pets. The owners cursor was opened by the base class,
    // which puts owners first in the saving order.
    void SetUp() override
    {
        SaverTest::SetUp();
        support::storeRows(*db, "pets", {"ownercode", "pname"}, {{1, "Барсик"}});
        pets = &support::openBuffered(*session, "pets");
        pets->goTop();
        pets->setValue("pname", "Наш");
        auto other = db.otherWorkstation();
        store::DataSession s(*other);
        store::Cursor &o = support::openBuffered(s, "pets");
        o.goTop();
        o.setValue("pname", "Чужой");
        ASSERT_TRUE(o.commit().ok());
    }
    // Pets holds a single row in these tests, so no condition is needed.
    QString storedPet() const { return db.scalar("SELECT pname FROM pets").toString().trimmed(); }
    int storedQty(const QString &name) const
    {
        return db.scalar("SELECT qty FROM owners WHERE name = ?", {name}).toInt();
    }
    // Another workstation writes while this one waits on its question, without waiting for a lock: one held
    // by the save would make its commit fail at once.
    void commitElsewhere(const std::function<void(store::Cursor &owners)> &change)
    {
        // Called from inside the prompter, in the middle of the save under test. The result is
        // checked with EXPECT, so a refused commit is reported and the save still runs to its end.
        auto other = db.otherWorkstation(0);
        store::DataSession s(*other);
        store::Cursor &o = support::openBuffered(s, "owners");
        change(o);
        const store::Result r = o.commit();
        EXPECT_TRUE(r.ok()) << "the lock is held while the user is asked: " << r.message.toStdString();
    }
    store::Cursor *pets = nullptr;
};

struct SecondTableCase
{
    const char *name;
    Answer answer;
    bool saved;
    // The pet's stored name after the save.
    QString pet;
};

void PrintTo(const SecondTableCase &c, std::ostream *os)
{
    *os << c.name;
}

class SecondTableConflict : public TwoTables, public ::testing::WithParamInterface<SecondTableCase>
{
};

TEST_P(SecondTableConflict, IsAskedOnceWithoutTheLockAndTheFirstTableIsSavedEitherWay)
{
    const SecondTableCase &c = GetParam();
    owners->goBottom();
    // A change that conflicts with nothing, so it must be stored whichever answer is given for the
    // pet.
    owners->setValue("qty", 7);
    support::ScriptedPrompter prompts {c.answer};
    // Runs when the question appears, before its answer reaches the saver. It adds a new owner, a
    // row this session has not touched, so it proves the lock is free without causing a second
    // conflict.
    prompts.whenShown(conflictQuestion, [&] {
        commitElsewhere([](store::Cursor &o) {
            o.append();
            o.setValue("name", "Вв");
        });
    });

    EXPECT_EQ(framework::RecordSaver(*session, prompts).save({}, {}), c.saved);
    // The save starts again after the answer, yet the question must appear once: the answer for
    // the pet is remembered.
    EXPECT_EQ(prompts.texts(), QStringList {conflictQuestion});
    EXPECT_EQ(storedQty("Бб"), 7) << "the first table is saved whatever the answer for the second";
    EXPECT_EQ(storedPet(), c.pet);
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб", "Вв"})) << "the other workstation's commit stays";
    EXPECT_FALSE(owners->hasPendingChanges());
    EXPECT_FALSE(pets->hasPendingChanges());
}

INSTANTIATE_TEST_SUITE_P(Answers, SecondTableConflict,
    ::testing::Values(SecondTableCase {"yes_overwrites_it", Answer::Yes, true, "Наш"},
        SecondTableCase {"no_reverts_it_alone", Answer::No, false, "Чужой"}),
    [](const ::testing::TestParamInfo<SecondTableCase> &info) { return std::string(info.param.name); });

// While the pet's question is shown, another workstation changes the owner this save changes too: the save
// tried again finds that conflict and asks about it in its turn; the pet is asked about once.
TEST_F(TwoTables, AConflictThatAppearsWhileTheQuestionIsShownIsAskedAboutThen)
{
    owners->goTop();
    owners->setValue("name", "Наше");
    // Yes is for the pet and No for the owner. At the first attempt the owner's rename meets
    // nothing; it becomes a conflict through the commit made during the pet's question.
    support::ScriptedPrompter prompts {Answer::Yes, Answer::No};
    prompts.whenShown(conflictQuestion, [&] {
        commitElsewhere([](store::Cursor &o) {
            o.goTop();
            o.setValue("name", "Чужое");
        });
    });

    EXPECT_TRUE(framework::RecordSaver(*session, prompts).save({}, {})) << "the pet, handled last, is saved";
    EXPECT_EQ(prompts.texts(), QStringList({conflictQuestion, conflictQuestion}));
    EXPECT_EQ(storedNames(), QStringList({"Чужое", "Бб"})) << "No to the owner's question keeps theirs";
    EXPECT_EQ(storedPet(), "Наш");
    EXPECT_FALSE(owners->hasPendingChanges());
    EXPECT_FALSE(pets->hasPendingChanges());
}

// The owners fail, the pet conflicts: the failure is told before the question, as the tables come.
TEST_F(TwoTables, AFailureIsToldBeforeTheConflictOfALaterTable)
{
    owners->goTop();
    // Repeats the second owner's name, so the unique index refuses it. The qty of 8 set below
    // would be valid by itself, but it is in the same table and must be reverted with it, leaving
    // 2.
    owners->setValue("name", "Бб");
    owners->goBottom();
    owners->setValue("qty", 8);
    support::ScriptedPrompter prompts {Answer::Yes};

    EXPECT_TRUE(framework::RecordSaver(*session, prompts).save({}, {}));
    EXPECT_EQ(prompts.messages(),
        (std::vector<Message> {
            {QStringLiteral("Ошибка при обновлении таблицы: Нарушение уникальности индекса"), attention},
            {conflictQuestion, attention, Buttons::YesNo, Icon::Exclamation}}));
    EXPECT_EQ(storedNames(), QStringList({"Аа", "Бб"}));
    EXPECT_EQ(storedQty("Бб"), 2) << "every change of the failed table is reverted";
    EXPECT_EQ(storedPet(), "Наш");
    EXPECT_FALSE(owners->hasPendingChanges());
}

// The deleted current owner is committed alone; the save is tried again after the pet's question, and the
// deletion is stored once, the owners' other change still pending.
TEST_F(TwoTables, ADeletedCurrentRowIsStoredAloneAfterTheQuestionOfAnotherTable)
{
    owners->goBottom();
    owners->setValue("qty", 9);
    owners->goTop();
    owners->deleteCurrent();
    // Pets was opened last, so owners is made current explicitly; the saver then meets the deleted
    // row as the current record, and the last check expects owners to be current still.
    session->select("owners");
    support::ScriptedPrompter prompts {Answer::Yes};

    EXPECT_TRUE(framework::RecordSaver(*session, prompts).save({}, {}));
    EXPECT_EQ(prompts.texts(), QStringList {conflictQuestion});
    EXPECT_EQ(storedNames(), QStringList({"Бб"}));
    // The qty of 9 is not stored along with the deletion, even though the save was tried twice.
    EXPECT_EQ(storedQty("Бб"), 2);
    EXPECT_TRUE(owners->hasPendingChanges()) << "the other row's change waits for the next save";
    EXPECT_EQ(storedPet(), "Наш");
    EXPECT_EQ(session->currentAlias(), QStringLiteral("owners"));
}

} // namespace
