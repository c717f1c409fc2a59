// Rows deleted in the buffer and not committed yet, reached by bookmark: going to one, taking the deletion back,
// and what is left of them after a commit or a revert.
#include "storefixture.h"
#include "support/rawsql.h"

namespace {

// A deletion taken back returns the row as it was before it: a stored row with or without its pending edit,
// or a row appended here. The commit then writes exactly that, and deletes nothing.
struct UndeleteCase
{
    const char *name;
    bool appended;
    bool edited;
    store::RowState state; // of the row once it is back
    QStringList stored; // name and quantity of each stored row after the commit
};

class Undelete : public StoreCaseTest<UndeleteCase>
{
};

QStringList storedItems(const support::TestDatabase &db)
{
    QStringList rows;
    support::SqlRows q = db.run("SELECT name, qty FROM items ORDER BY " + db.sql().storageOrder());
    while (q.next())
        rows << q.value(0).toString().trimmed() + " " + q.value(1).toString();
    return rows;
}

TEST_P(Undelete, ReturnsTheRowAsItWasAndCurrent)
{
    const UndeleteCase &c = testCase();
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &items = openBuffered(s, "items");
    items.goTop();
    if (c.appended) {
        items.append();
        items.setValue("name", "d");
        items.setValue("qty", 4);
    } else {
        items.skip(1); // b
    }
    if (c.edited)
        items.setValue("qty", 20);
    const store::Bookmark row = items.bookmark();
    items.deleteCurrent();
    items.goTop();
    ASSERT_TRUE(items.isPendingDeletion(row));
    EXPECT_EQ(items.valueOf(row, items.fieldIndex("qty")).toInt(), c.edited ? 20 : c.appended ? 4 : 2);

    ASSERT_TRUE(items.undelete(row).ok());
    EXPECT_FALSE(items.isPendingDeletion(row));
    EXPECT_FALSE(items.isCurrentDeleted());
    EXPECT_TRUE(items.bookmark() == row);
    EXPECT_EQ(items.visibleOrdinal(), c.appended ? 3 : 1);
    EXPECT_EQ(items.recordCount(), c.appended ? 4 : 3);
    EXPECT_EQ(items.rowState(), c.state);
    EXPECT_EQ(items.value("qty").toInt(), c.edited ? 20 : c.appended ? 4 : 2);
    EXPECT_EQ(items.hasPendingChanges(), c.edited || c.appended);

    ASSERT_TRUE(items.commit().ok());
    EXPECT_EQ(storedItems(db), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Store, Undelete,
    ::testing::ValuesIn(support::onEngines<UndeleteCase>(
        {{"stored_row", false, false, store::RowState::Unchanged, {"a 1", "b 2", "c 3"}},
            {"stored_row_with_its_edit", false, true, store::RowState::Changed, {"a 1", "b 20", "c 3"}},
            {"appended_row", true, false, store::RowState::Appended, {"a 1", "b 2", "c 3", "d 4"}},
            {"appended_row_with_its_edit", true, true, store::RowState::Appended, {"a 1", "b 2", "c 3", "d 20"}}})),
    support::namedOnEngine<UndeleteCase>());

// Going to a deleted row makes it current as the deletion left it: hidden, and the moves go on from its place
// in the order shown, storage order or the order of a tag.
struct PlaceCase
{
    const char *name;
    const char *order; // empty: storage order
    int after; // qty of the row one step forward from the deleted row
    int before; // and one step back
};

class GoToDeleted : public StoreCaseTest<PlaceCase>
{
};

TEST_P(GoToDeleted, MovesOnFromItsPlace)
{
    const PlaceCase &c = testCase();
    // By name: a 3, b 1, c 4, d 2; in storage: b 1, d 2, a 3, c 4.
    storeItems({{"b", 1}, {"d", 2}, {"a", 3}, {"c", 4}});
    store::DataSession s(*db);
    store::Cursor &items = openBuffered(s, "items");
    items.setOrder(c.order);
    ASSERT_TRUE(items.goToVisible(1)); // d in storage order, b by name
    const store::Bookmark row = items.bookmark();
    const int qty = items.value("qty").toInt();
    items.deleteCurrent();
    items.goBottom();

    ASSERT_TRUE(items.goToDeleted(row).ok());
    EXPECT_TRUE(items.isCurrentDeleted());
    EXPECT_TRUE(items.bookmark() == row);
    EXPECT_EQ(items.value("qty").toInt(), qty);
    EXPECT_EQ(items.visibleOrdinal(), -1);
    EXPECT_EQ(items.recordCount(), 3);
    items.skip(1);
    EXPECT_EQ(items.value("qty").toInt(), c.after);
    ASSERT_TRUE(items.goToDeleted(row).ok());
    items.skip(-1);
    EXPECT_EQ(items.value("qty").toInt(), c.before);
}

INSTANTIATE_TEST_SUITE_P(Store, GoToDeleted,
    ::testing::ValuesIn(support::onEngines<PlaceCase>({{"storage_order", "", 3, 1}, {"tag_order", "name", 4, 3}})),
    support::namedOnEngine<PlaceCase>());

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

TEST_P(StoreTest, APendingDeletionEndsWithTheCommitOrTheRevertAndNeverNamesAnotherRow)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &items = openBuffered(s, "items");
    items.goTop();
    const store::Bookmark kept = items.bookmark();
    items.skip(1);
    const store::Bookmark deleted = items.bookmark();
    items.deleteCurrent();
    items.append();
    items.setValue("name", "n");
    const store::Bookmark appended = items.bookmark();
    items.deleteCurrent();

    // Only a row deleted here is one; a row the filter would hide were it not deleted is none.
    EXPECT_FALSE(items.isPendingDeletion(kept));
    EXPECT_EQ(items.goToDeleted(kept).number, store::ChangedByOther);
    EXPECT_EQ(items.undelete(kept).number, store::ChangedByOther);
    EXPECT_TRUE(items.isPendingDeletion(appended));
    items.setFilter([](const store::RowView &r) { return r.value("qty").toInt() != 2; });
    EXPECT_FALSE(items.isPendingDeletion(deleted));
    items.setFilter({});
    ASSERT_TRUE(items.isPendingDeletion(deleted));

    // Reverted: the stored row is back, the append gone.
    items.revert();
    EXPECT_FALSE(items.isPendingDeletion(deleted));
    EXPECT_FALSE(items.isPendingDeletion(appended));
    EXPECT_EQ(items.recordCount(), 3);

    // Committed: both are gone, and neither can be reached or taken back.
    ASSERT_TRUE(items.goTo(deleted).ok());
    items.deleteCurrent();
    items.append();
    const store::Bookmark appendedAgain = items.bookmark();
    items.deleteCurrent();
    ASSERT_TRUE(items.commit().ok());
    for (const store::Bookmark &gone : {deleted, appendedAgain}) {
        EXPECT_FALSE(items.isPendingDeletion(gone));
        EXPECT_EQ(items.goToDeleted(gone).number, store::ChangedByOther);
        EXPECT_EQ(items.undelete(gone).number, store::ChangedByOther);
    }
    EXPECT_EQ(items.recordCount(), 2);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 2);
}

} // namespace
