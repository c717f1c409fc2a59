// The journal of changes: every row a commit writes to a stored table leaves one entry, inside the commit's own
// transaction, with when, who, the row and each field's value before and after; nothing else leaves one.
#include "store/changejournal.h"
#include "store/workstation.h"
#include "storefixture.h"
#include "support/rawsql.h"

#include <QDateTime>

using store::ChangeJournal;
using store::JournalAction;
using store::JournalEntry;
using store::JournalField;

namespace {

// A field of an expected entry: its name and its stored values before and after ("" stands for NULL).
struct Expected
{
    const char *field;
    QVariant before, after;
};

std::string text(const QVector<JournalField> &fields)
{
    return ChangeJournal::fieldsText(fields).toStdString();
}

QVector<JournalField> fieldsOf(const std::vector<Expected> &expected)
{
    QVector<JournalField> out;
    for (const Expected &e : expected)
        out.append({QString::fromLatin1(e.field), e.before, e.after});
    return out;
}

// The fields of an entry that the case names, in the entry's order; `code` is the store's to give.
QVector<JournalField> without(const QVector<JournalField> &fields, const QString &left)
{
    QVector<JournalField> out;
    for (const JournalField &f : fields) {
        if (f.field != left)
            out.append(f);
    }
    return out;
}

struct ActionCase
{
    const char *name;
    // What the user does to the cursor on items ('a' qty 1 and 'b' qty 2 stored), then commits.
    std::function<void(store::Cursor &, support::TestDatabase &)> change;
    store::Overwrite overwrite;
    const char *row; // the name of the changed row
    JournalAction action;
    std::vector<Expected> fields; // every field but `code`
};

void goToName(store::Cursor &c, const QString &name)
{
    for (c.goTop(); !c.eof(); c.skip()) {
        if (c.value("name").toString().trimmed() == name)
            return;
    }
    FAIL() << "no row " << name.toStdString();
}

const QVariant none = QVariant();

// The rows a test starts from are stored through a session too: their entries are left out of what it checks.
void forgetEntries(support::TestDatabase &db)
{
    support::run(*db, "DELETE FROM store_journal");
}

const std::vector<ActionCase> actionCases = {
    {"insert_lists_every_value",
        [](store::Cursor &c, support::TestDatabase &) {
            c.append();
            c.setValue("name", "c");
            c.setValue("qty", 4);
            c.setValue("day", QDate(2027, 1, 2));
            c.setValue("paid", true);
        },
        store::Overwrite::No, "c", JournalAction::Insert,
        {{"name", none, "c"}, {"qty", none, 4}, {"day", none, "2027-01-02"}, {"paid", none, 1}}},
    {"update_lists_the_changed_field_alone",
        [](store::Cursor &c, support::TestDatabase &) {
            goToName(c, "a");
            c.setValue("qty", 5);
        },
        store::Overwrite::No, "a", JournalAction::Update, {{"qty", 1, 5}}},
    {"update_of_an_empty_day_and_logical",
        [](store::Cursor &c, support::TestDatabase &) {
            goToName(c, "b");
            c.setValue("day", QDate(2027, 1, 5));
            c.setValue("paid", true);
        },
        store::Overwrite::No, "b", JournalAction::Update, {{"day", none, "2027-01-05"}, {"paid", 0, 1}}},
    {"delete_lists_the_last_values",
        [](store::Cursor &c, support::TestDatabase &) {
            goToName(c, "b");
            c.deleteCurrent();
        },
        store::Overwrite::No, "b", JournalAction::Delete,
        {{"name", "b", none}, {"qty", 2, none}, {"day", none, none}, {"paid", 0, none}}},
    {"overwrite_gives_what_the_other_workstation_had_stored",
        [](store::Cursor &c, support::TestDatabase &db) {
            goToName(c, "a");
            c.setValue("qty", 5);
            support::run(*db.otherWorkstation(), "UPDATE items SET qty = 8 WHERE name = 'a'");
        },
        store::Overwrite::Yes, "a", JournalAction::Update, {{"qty", 8, 5}}},
};

class JournalOfAnAction : public StoreCaseTest<ActionCase>
{
};

TEST_P(JournalOfAnAction, WritesOneEntryWithWhenWhoAndTheValues)
{
    storeItems({{"a", 1}, {"b", 2}});
    forgetEntries(db);
    const qint64 before = db.scalar("SELECT rowid FROM items WHERE name = ?", {testCase().row}).toLongLong();
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    testCase().change(c, db);
    const QDateTime from = QDateTime::currentDateTime().addSecs(-1);
    const store::Result r = c.commit(testCase().overwrite);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    const QDateTime to = QDateTime::currentDateTime().addSecs(1);

    const QVector<JournalEntry> entries = ChangeJournal::entries(mine.engine());
    ASSERT_EQ(entries.size(), 1);
    const JournalEntry &e = entries.first();
    EXPECT_EQ(e.table, "items");
    const qint64 row = testCase().action == JournalAction::Delete
        ? before
        : db.scalar("SELECT rowid FROM items WHERE name = ?", {testCase().row}).toLongLong();
    EXPECT_EQ(e.row, row);
    EXPECT_EQ(e.action, testCase().action);
    EXPECT_TRUE(e.at >= from && e.at <= to) << e.at.toString().toStdString();
    if (engine().kind == support::Engine::Kind::Sqlite) {
        EXPECT_EQ(e.writer.login, store::loginName());
        EXPECT_EQ(e.writer.workstation, store::hostName());
    }
    EXPECT_FALSE(e.writer.login.isEmpty());
    const QVector<JournalField> expected = fieldsOf(testCase().fields);
    EXPECT_EQ(text(without(e.fields, "code")), text(expected));
    // An insert and a deletion name every field of the row, the code among them.
    if (testCase().action != JournalAction::Update) {
        EXPECT_EQ(e.fields.size(), c.fieldCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Store, JournalOfAnAction, ::testing::ValuesIn(support::onEngines(actionCases)),
    support::namedOnEngine<ActionCase>());

TEST_P(StoreTest, EveryRowOfACommitHasItsEntryAtOneMoment)
{
    storeItems({{"a", 1}, {"b", 2}});
    forgetEntries(db);
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    goToName(c, "a");
    c.deleteCurrent();
    goToName(c, "b");
    c.setValue("qty", 3);
    c.appendRow({QVariant(), "c", 7});
    ASSERT_TRUE(c.commit().ok());
    const QVector<JournalEntry> entries = ChangeJournal::entries(mine.engine(), "items");
    ASSERT_EQ(entries.size(), 3);
    // In the commit's stages: the deletion, the update, the insertion.
    EXPECT_EQ(entries.at(0).action, JournalAction::Delete);
    EXPECT_EQ(entries.at(1).action, JournalAction::Update);
    EXPECT_EQ(entries.at(2).action, JournalAction::Insert);
    EXPECT_EQ(entries.at(0).at, entries.at(2).at);
    // The entries of one row are found by it.
    const qint64 b = db.scalar("SELECT rowid FROM items WHERE name = 'b'").toLongLong();
    const QVector<JournalEntry> ofB = ChangeJournal::entries(mine.engine(), "items", b);
    ASSERT_EQ(ofB.size(), 1);
    EXPECT_EQ(text(ofB.first().fields), text(fieldsOf({{"qty", 2, 3}})));
}

// A commit whose last stage fails (the insertion repeats a unique name) keeps neither its changes nor their
// entries, though the deletion and the update before it were written and journalled.
TEST_P(StoreTest, ACommitThatFailsAtItsLastStageLeavesNoEntry)
{
    storeItems({{"a", 1}, {"b", 2}});
    forgetEntries(db);
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    goToName(c, "a");
    c.deleteCurrent();
    goToName(c, "b");
    c.setValue("qty", 3);
    c.appendRow({QVariant(), "b", 7});
    const store::Result r = c.commit();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.stage, store::CommitStage::Insertion);
    EXPECT_EQ(ChangeJournal::entries(mine.engine()).size(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM store_journal").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM items").toInt(), 2);
}

TEST_P(StoreTest, ACommitRolledBackWithItsTransactionLeavesNoEntry)
{
    storeItems({{"a", 1}});
    forgetEntries(db);
    store::DataSession mine(*db);
    store::Cursor &c = openBuffered(mine, "items");
    {
        store::Transaction t(mine);
        ASSERT_TRUE(t.result().ok());
        goToName(c, "a");
        c.setValue("qty", 9);
        ASSERT_TRUE(c.commit().ok());
        EXPECT_EQ(ChangeJournal::entries(mine.engine()).size(), 1); // seen inside the transaction
        t.rollback();
    }
    EXPECT_EQ(ChangeJournal::entries(mine.engine()).size(), 0);
    EXPECT_EQ(db.scalar("SELECT qty FROM items WHERE name = 'a'").toInt(), 1);
    // Committed again after the rollback, it is journalled once.
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(ChangeJournal::entries(mine.engine()).size(), 1);
}

// What other programs write and what a session keeps in its work tables are not the program's stored changes.
TEST_P(StoreTest, OtherWritersAndWorkTablesLeaveNoEntry)
{
    storeItems({{"a", 1}});
    forgetEntries(db);
    support::run(*otherWorkstation(), "UPDATE items SET qty = 8 WHERE name = 'a'");
    store::DataSession mine(*db);
    store::Cursor &work
        = mine.createWorkTable("scratch", {store::FieldDef::integer("n"), store::FieldDef::text("label", 5)});
    work.appendRow({1, "x"});
    ASSERT_TRUE(work.commit().ok());
    EXPECT_EQ(ChangeJournal::entries(mine.engine()).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

TEST(JournalFields, StoredTextReadsBackAsWritten)
{
    const QVector<JournalField> fields
        = {{"name", QString("a\t\"b\"\n"), QString()}, {"qty", qlonglong(1) << 40, QVariant()}, {"price", 2.5, 3}};
    const QVector<JournalField> back = ChangeJournal::fieldsOf(ChangeJournal::fieldsText(fields));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.at(0).before.toString(), "a\t\"b\"\n");
    EXPECT_EQ(back.at(1).before.toLongLong(), qlonglong(1) << 40);
    EXPECT_TRUE(back.at(1).after.isNull());
    EXPECT_DOUBLE_EQ(back.at(2).before.toDouble(), 2.5);
    EXPECT_EQ(back.at(2).after.toLongLong(), 3);
}

} // namespace
