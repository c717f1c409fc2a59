// Reading what others stored: per-table change detection, rows read again by identity, bookmarks, and
// the staged commit.
#include "store/sqlite/changelog.h"
#include "storefixture.h"
#include "support/rawsql.h"

#include <QSignalSpy>

namespace {

TEST_P(StoreTest, ARenameAndTheDeletionOfTheOldHolderOfTheNameCommitTogether)
{
    storeItems({{"a", 1}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.setValue("name", "c");
    c.skip(1);
    c.deleteCurrent();
    c.append();
    c.setValue("name", "a");
    c.setValue("qty", 9);
    // Deletions, then updates, then insertions: every name is free when it is taken.
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'c'").toInt(), 1);
    EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'a'").toInt(), 9);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 2);
}

TEST_P(StoreTest, AFailedUpdateNamesItsStageAndRow)
{
    storeItems({{"a", 1}, {"b", 2}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.deleteCurrent();
    c.skip(1);
    c.setValue("name", "x");
    const store::Bookmark renamed = c.bookmark();
    auto other = otherWorkstation();
    support::run(*other, "UPDATE items SET qty = 20 WHERE name = 'b'");
    const store::Result r = c.commit();
    EXPECT_EQ(r.number, store::ChangedByOther);
    EXPECT_EQ(r.stage, store::CommitStage::Update);
    EXPECT_TRUE(r.row == renamed);
    // The deletion staged before it was rolled back with it.
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 2);
}

TEST_P(StoreTest, ACommitToAnotherTableReadsNothingAgain)
{
    storeItems({{"a", 1}, {"b", 2}});
    store::DataSession s(*db);
    s.settings().refreshIntervalMs = 0;
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    QSignalSpy resets(&c, &store::Cursor::rowsReset);
    auto other = otherWorkstation();
    {
        store::DataSession theirs(*other);
        store::Cursor &parts = openBuffered(theirs, "parts");
        parts.appendRow({1, "label"});
        ASSERT_TRUE(parts.commit().ok());
    }
    c.skip(1);
    c.skip(-1);
    EXPECT_EQ(resets.count(), 0);
    support::run(*other, "UPDATE items SET qty = 10 WHERE name = 'a'");
    c.skip(0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(c.value("qty").toInt(), 10);
}

TEST_P(StoreTest, RowsChangedElsewhereAreReadAgainInStorageOrder)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    store::DataSession s(*db);
    s.settings().refreshIntervalMs = 0;
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.skip(2); // c
    c.setValue("qty", 30); // pending here: kept as typed, compared at commit
    auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, "DELETE FROM items WHERE name = 'b'").ok());
    ASSERT_TRUE(support::run(*other, "UPDATE items SET qty = 40 WHERE name = 'd'").ok());
    ASSERT_TRUE(support::run(*other, "INSERT INTO items (code, name, qty) VALUES (99, 'e', 5)").ok());
    c.skip(0);
    EXPECT_EQ(c.value("name").toString().trimmed(), "c");
    EXPECT_EQ(c.value("qty").toInt(), 30);
    QStringList names;
    QList<int> qty;
    for (const QVariantList &row : c.visibleRows()) {
        names << row.at(1).toString().trimmed();
        qty << row.at(2).toInt();
    }
    EXPECT_EQ(names, QStringList({"a", "c", "d", "e"}));
    EXPECT_EQ(qty, QList<int>({1, 30, 40, 5}));
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'c'").toInt(), 30);
}

TEST_P(StoreTest, ABookmarkFindsItsRowAfterAnotherWorkstationDeletedOneBeforeIt)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.skip(2);
    const store::Bookmark third = c.bookmark();
    const int recNo = c.recNo();
    auto other = otherWorkstation();
    support::run(*other, "DELETE FROM items WHERE name = 'a'");
    c.goTop();
    ASSERT_TRUE(c.goTo(third).ok());
    EXPECT_EQ(c.value("name").toString().trimmed(), "c");
    EXPECT_NE(c.recNo(), recNo); // a record number is a place, not a row
    // A row that is gone is a conflict, never its neighbour.
    support::run(*other, "DELETE FROM items WHERE name = 'c'");
    c.goTop();
    const store::Result r = c.goTo(third);
    EXPECT_EQ(r.number, store::ChangedByOther);
    EXPECT_EQ(c.value("name").toString().trimmed(), "b");
}

TEST_P(StoreTest, ABookmarkOfARowTheFilterHidesShowsItUntilThePointerMoves)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goBottom();
    const store::Bookmark last = c.bookmark();
    c.setFilter([](const store::RowView &row) { return row.value("qty").toInt() < 3; });
    c.goTop();
    ASSERT_EQ(c.recordCount(), 2);
    ASSERT_TRUE(c.goTo(last).ok());
    EXPECT_EQ(c.value("qty").toInt(), 3);
    EXPECT_EQ(c.recordCount(), 3);
    c.goTop();
    EXPECT_EQ(c.recordCount(), 2);
}

TEST_P(StoreTest, AWriteThroughNeverOverwritesAnotherWorkstationsChange)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = s.open("items");
    ASSERT_EQ(c.buffering(), store::Buffering::None);
    c.goTop();
    auto other = otherWorkstation();
    support::run(*other, "UPDATE items SET qty = 7");
    EXPECT_THROW(c.setValue("qty", 5), store::Error);
    EXPECT_EQ(storedScalar("SELECT qty FROM items").toInt(), 7);
}

// Pending rows are kept apart from the buffer by their place in it; a re-read that moves them (rows before
// them gone, rows after them come) must move that list with them, whether the changes are read row by row
// or the table is read whole.
struct ShiftCase
{
    const char *name;
    int othersInserted; // past the change log's limit the table is read whole
};

class PendingAfterShift : public StoreCaseTest<ShiftCase>
{
};

TEST_P(PendingAfterShift, EveryPendingRowIsCommittedAndNoOtherOne)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    store::DataSession s(*db);
    s.settings().refreshIntervalMs = 0;
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.skip(2);
    c.setValue("qty", 30); // c
    c.skip(1);
    c.deleteCurrent(); // d
    c.appendRow({77, "e", 5});
    auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, "DELETE FROM items WHERE name IN ('a', 'b')").ok());
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO items (code, name, qty) SELECT 1000 + i, 'n' || i, 0 FROM n")
            .arg(testCase().othersInserted))
                    .ok());
    c.goTop(); // reads what changed

    // The edited row now stands first in the buffer; the next modified rows follow it.
    ASSERT_TRUE(c.hasPendingChanges());
    c.goToRecord(c.nextModified());
    EXPECT_EQ(c.value("name").toString().trimmed(), "c");
    EXPECT_EQ(c.value("qty").toInt(), 30);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_FALSE(c.hasPendingChanges());
    EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'c'").toInt(), 30);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items WHERE name = 'd'").toInt(), 0);
    EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'e'").toInt(), 5);
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 2 + testCase().othersInserted);

    // A revert after it has nothing left to undo; one row changed and reverted alone leaves none pending.
    c.goTop();
    c.setValue("qty", 31);
    c.revertCurrent();
    EXPECT_FALSE(c.hasPendingChanges());
    EXPECT_EQ(c.value("qty").toInt(), 30);
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

INSTANTIATE_TEST_SUITE_P(Store, PendingAfterShift,
    ::testing::ValuesIn(support::onEngines<ShiftCase>({{"ChangesReadRowByRow", 3}, {"TableReadWhole", 1500}})),
    support::namedOnEngine<ShiftCase>());

// Another program's bulk write leaves a long log behind; a commit here forgets a bounded step of it, never
// the whole at once, and what readers see stays right.
TEST_P(StoreTest, AnotherProgramsBulkWriteIsForgottenAStepAtATime)
{
    using store::changelog::KeptEntries;
    using store::changelog::PruneStep;
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    s.settings().refreshIntervalMs = 0;
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    auto other = otherWorkstation();
    // A reader on the other workstation that saw the table before the bulk write.
    store::DataSession theirs(*other);
    theirs.settings().refreshIntervalMs = 0;
    store::Cursor &t = openBuffered(theirs, "items");
    t.goTop();
    const qint64 bulk = KeptEntries + 3 * PruneStep;
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO items (code, name, qty) SELECT 1000 + i, 'n' || i, 0 FROM n")
            .arg(bulk))
                    .ok());
    const qint64 logged = storedScalar("SELECT COUNT(*) FROM store_changes").toLongLong();
    ASSERT_GT(logged, KeptEntries + PruneStep);

    c.goTop();
    EXPECT_EQ(c.recordCount(), bulk + 1);
    c.setValue("qty", 2);
    ASSERT_TRUE(c.commit().ok());
    // The commit logged its one row and forgot one step of the oldest entries.
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM store_changes").toLongLong(), logged + 1 - PruneStep);
    EXPECT_EQ(storedScalar("SELECT MIN(seq) FROM store_changes").toLongLong(),
        storedScalar("SELECT MAX(seq) FROM store_changes").toLongLong() - (logged + 1 - PruneStep) + 1);

    // The log no longer reaches back to what that reader saw: it reads the table whole, this commit in it.
    t.goTop();
    EXPECT_EQ(t.value("qty").toInt(), 2);
    EXPECT_EQ(t.recordCount(), bulk + 1);
}

// A table nobody writes to while another one is written in bulk: the log is forgotten past this table's one
// change, so what the log still holds of the table is no longer all of it, and the table is read whole.
TEST_P(StoreTest, AQuietTableIsReadWholeWhenAnotherTablesBulkWriteForgotItsChange)
{
    using store::changelog::KeptEntries;
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    s.settings().refreshIntervalMs = 0;
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    ASSERT_EQ(c.value("qty").toInt(), 1);
    auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, "UPDATE items SET qty = 7 WHERE name = 'a'").ok());
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO parts (itemcode, label) SELECT i, 'p' FROM n")
            .arg(KeptEntries))
                    .ok());
    // A commit of the store forgets the oldest step of the log: the change of items with it.
    support::storeRows(*other, "parts", {"itemcode", "label"}, {{1, "last"}});
    ASSERT_EQ(storedScalar("SELECT COUNT(*) FROM store_changes WHERE tablename = 'items'").toInt(), 0);

    c.skip(0);
    EXPECT_EQ(c.value("qty").toInt(), 7);
    EXPECT_EQ(c.recordCount(), 1);
}

} // namespace

namespace {

// On SQLite alone: a writer there can hold the whole file, readers too, which an open then waits for.
TEST_F(SqliteStoreTest, AnOpenThatFailsLeavesNothingRegisteredAndTheNextOpenReadsTheTable)
{
    storeItems({{"a", 1}, {"b", 2}});
    store::DataSession s(*db);
    // A second connection of SQLite's own on the file, holding a transaction open.
    support::SqliteConnection holder(db->path());
    QSqlQuery hold(holder.db());
    ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(hold.exec("UPDATE items SET qty = 5 WHERE name = 'a'"));
    try {
        s.open("items");
        ADD_FAILURE() << "the open should fail while the file is held";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), store::RecordInUse);
    }
    EXPECT_FALSE(s.isOpen("items"));
    EXPECT_THROW(s.cursor("items"), store::Error);
    ASSERT_TRUE(hold.exec("COMMIT"));
    store::Cursor &c = openBuffered(s, "items");
    EXPECT_EQ(c.recordCount(), 2);
    EXPECT_EQ(c.value("qty").toInt(), 5);
}

} // namespace

namespace {

// Stored forms that another SQLite tool wrote and the field's type does not allow: on SQLite alone, whose
// fields take any form.
TEST_F(SqliteStoreTest, AStoredFormTheTypeDoesNotAllowReadsAndComparesAlike)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    ASSERT_TRUE(db.run("UPDATE items SET qty = 2.5, day = '20x2-03-05' WHERE name = 'a'").ok());
    ASSERT_TRUE(db.run("UPDATE items SET qty = '7 шт' WHERE name = 'b'").ok());
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    EXPECT_TRUE(c.value("qty").isNull()) << "a fraction is no integer";
    EXPECT_EQ(c.unreadableStored(c.fieldIndex("qty")), "2.5");
    EXPECT_FALSE(c.value("day").toDate().isValid()) << "a malformed date is no date";
    // The values compared at commit are decoded as the values read: no false conflict.
    c.setValue("paid", true);
    c.skip(1);
    EXPECT_TRUE(c.value("qty").isNull()) << "a number with a unit is no integer";
    EXPECT_EQ(c.unreadableStored(c.fieldIndex("qty")), "7 шт");
    c.setValue("paid", true);
    const store::Result r = c.commit();
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
}

} // namespace

namespace {

// Stored date-times that another SQLite tool wrote: a malformed one reads as no date-time wherever it is
// read, and a row holding one is saved without a false conflict.
TEST_P(StoreTest, AMalformedStoredDateTimeReadsAsNoDateTime)
{
    const QList<std::pair<QString, QDateTime>> cases = {
        {"2012-03-05 09:30:00", QDateTime(QDate(2012, 3, 5), QTime(9, 30))},
        {"2012-03-05 1x:30:00", QDateTime()},
        {"2012-03-05 25:30:00", QDateTime()},
        {"2012-03-05 09:30:6x", QDateTime()},
        {"20x2-03-05 09:30:00", QDateTime()},
        {"2012-13-05 09:30:00", QDateTime()},
        {"2012-03-05 09-30-00", QDateTime()},
    };
    for (int i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(
            db.run("INSERT INTO parts (itemcode, label, at) VALUES (?, 'row', ?)", {i, cases.at(i).first}).ok());
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "parts");
    c.goTop();
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored.toStdString());
        ASSERT_FALSE(c.eof());
        const QDateTime read = c.value("at").toDateTime();
        EXPECT_EQ(read.isValid(), expected.isValid());
        if (expected.isValid()) {
            EXPECT_EQ(read, expected);
        }
        c.setValue("label", QStringLiteral("saved"));
        c.skip(1);
    }
    const store::Result r = c.commit();
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM parts WHERE label = 'saved'").toInt(), int(cases.size()));
}

} // namespace

namespace {

// Values another SQLite tool wrote in forms the fields' types do not allow: a commit writes only the fields
// changed here, so what nobody here touched stays stored exactly as it was, in either buffering mode. On SQLite
// alone, whose fields take any form.
TEST_F(SqliteStoreTest, ACommitWritesOnlyTheFieldsChangedHereAndKeepsOddStoredFormsElsewhere)
{
    struct Case
    {
        const char *edited;
        QVariant value;
        const char *day; // stored afterwards
        const char *qty;
    };
    const QList<Case> cases = {
        {"paid", true, "20x2-03-05", "7 шт"},
        {"day", QDate(2012, 3, 5), "2012-03-05", "7 шт"},
        {"qty", 8, "20x2-03-05", "8"},
    };
    for (const store::Buffering mode : {store::Buffering::OptimisticTable, store::Buffering::None}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.edited) + (mode == store::Buffering::None ? " write-through" : " buffered"));
            ASSERT_TRUE(db.run("DELETE FROM items").ok());
            storeItems({{"a", 1}, {"b", 2}});
            ASSERT_TRUE(db.run("UPDATE items SET day = '20x2-03-05', qty = '7 шт' WHERE name = 'a'").ok());
            store::DataSession s(*db);
            store::Cursor &c = s.open("items");
            c.setBuffering(mode);
            c.goTop();
            const int day = c.fieldIndex("day"), qty = c.fieldIndex("qty");
            EXPECT_EQ(c.unreadableStored(day), "20x2-03-05");
            EXPECT_EQ(c.unreadableStored(qty), "7 шт") << "no integer is read out of it";
            c.setValue(k.edited, k.value);
            if (mode == store::Buffering::OptimisticTable) {
                const store::Result r = c.commit();
                ASSERT_TRUE(r.ok()) << r.message.toStdString();
            }
            EXPECT_EQ(storedScalar("SELECT day FROM items WHERE name = 'a'").toString(), k.day);
            EXPECT_EQ(storedScalar("SELECT qty FROM items WHERE name = 'a'").toString(), k.qty);
            EXPECT_EQ(storedScalar("SELECT paid FROM items WHERE name = 'a'").toInt(), QString(k.edited) == "paid");
            // Still noted while it is stored; gone once this session wrote the field.
            EXPECT_EQ(c.unreadableStored(day), QString(k.edited) == "day" ? "" : "20x2-03-05");
            EXPECT_EQ(c.unreadableStored(qty), QString(k.edited) == "qty" ? "" : "7 шт");
            c.refresh();
            EXPECT_EQ(c.unreadableStored(day), QString(k.edited) == "day" ? "" : "20x2-03-05");
            EXPECT_EQ(c.unreadableStored(qty), QString(k.edited) == "qty" ? "" : "7 шт");
        }
    }
}

// Overwriting replaces the fields changed here and keeps what another workstation stored in the others.
TEST_P(StoreTest, AnOverwriteKeepsWhatAnotherWorkstationStoredInTheFieldsLeftAlone)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.setValue("paid", true);
    auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, "UPDATE items SET qty = 20, day = '20x2-03-05' WHERE name = 'a'").ok());
    EXPECT_EQ(c.commit().number, store::ChangedByOther);
    ASSERT_TRUE(c.commit(store::Overwrite::Yes).ok());
    EXPECT_EQ(storedScalar("SELECT qty || ' ' || day || ' ' || paid FROM items").toString(), "20 20x2-03-05 1");
    EXPECT_EQ(c.value("qty").toInt(), 20) << "the buffer shows what is stored";
    // The next edit compares with what the overwrite left stored: no false conflict.
    c.setValue("name", "b");
    const store::Result r = c.commit();
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(storedScalar("SELECT name || ' ' || day FROM items").toString(), "b 20x2-03-05");
    EXPECT_EQ(c.unreadableStored(c.fieldIndex("day")), "20x2-03-05");
}

} // namespace
