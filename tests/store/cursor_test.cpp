// Record pointer, buffer states, filters, tags and relations of a cursor.
#include "storefixture.h"
#include "support/rawsql.h"

#include <QDate>

using store::Buffering;
using store::FieldState;
using store::RowState;

namespace {

// FilteredToNothing must behave like Empty except in recNo at the end, which is 4 there and 1 for
// the empty table.
struct NavigationCase
{
    const char *name;
    int rows;
    bool filterAll;
};

class Navigation : public StoreCaseTest<NavigationCase>
{
};

// Walks the pointer to both ends and one step beyond, then counts its way from the top to the last
// visible row.
TEST_P(Navigation, LimitsOfThePointer)
{
    const NavigationCase &param = testCase();
    QList<std::pair<QString, int>> rows;
    // qty repeats the row's position from 0, so the last of three rows is recognised by qty 2.
    for (int i = 0; i < param.rows; ++i)
        rows.append({QString("n%1").arg(i), i});
    storeItems(rows);
    store::DataSession s(*db);
    store::Cursor &c = s.open("items");
    if (param.filterAll)
        c.setFilter([](const store::RowView &) { return false; });
    const int visible = param.filterAll ? 0 : param.rows;

    c.goTop();
    EXPECT_EQ(c.recordCount(), visible);
    EXPECT_EQ(c.eof(), visible == 0);
    // With nothing visible the pointer is at both ends at once.
    EXPECT_EQ(c.bof(), visible == 0);
    // Stepping back from the first row raises bof but leaves the pointer on a row, so eof stays
    // false unless nothing is visible.
    c.skip(-1);
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.eof(), visible == 0);
    c.goBottom();
    EXPECT_EQ(c.eof(), visible == 0);
    c.skip(1);
    EXPECT_TRUE(c.eof());
    // Having reached the end, a cursor with rows must have dropped the bof raised by the earlier
    // skip(-1). With no rows both flags may stand.
    EXPECT_FALSE(c.bof() && visible > 0);
    // The end lies one past the stored rows, with filtered ones counted: three hidden rows give 4
    // although recordCount is 0.
    EXPECT_EQ(c.recNo(), param.rows + 1);
    // At the end every field reads blank rather than failing.
    EXPECT_EQ(c.value("qty").toLongLong(), 0);
    EXPECT_THROW(c.setValue("qty", 5), store::Error);
    // A further step from the end changes nothing.
    c.skip(1);
    EXPECT_TRUE(c.eof());
    c.goTop();
    // Starts at 1 because goTop is already on the first row: three visible rows take two steps.
    for (int i = 1; i < visible; ++i)
        c.skip(1);
    if (visible > 0) {
        EXPECT_FALSE(c.eof());
        EXPECT_EQ(c.value("qty").toInt(), visible - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, Navigation,
    ::testing::ValuesIn(support::onEngines<NavigationCase>(
        {{"Empty", 0, false}, {"FilteredToNothing", 3, true}, {"OneRow", 1, false}, {"ThreeRows", 3, false}})),
    support::namedOnEngine<NavigationCase>());

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

TEST_P(StoreTest, AppendOnEmptyTableGetsCodeAndBlankValues)
{
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.append();
    EXPECT_FALSE(c.eof());
    EXPECT_EQ(c.recordCount(), 1);
    // The code is there as soon as the row is appended, before anything is stored.
    EXPECT_GT(c.value("code").toLongLong(), 0);
    // A blank text is filled to the field's width of ten, not empty.
    EXPECT_EQ(c.value("name").toString(), QString(10, ' '));
    EXPECT_EQ(c.value("qty").toLongLong(), 0);
    EXPECT_FALSE(c.value("day").toDate().isValid());
    EXPECT_EQ(c.value("paid").toBool(), false);
    EXPECT_EQ(c.rowState(), RowState::Appended);
    // Field numbers count from 0: code is 0, name is 1 and qty is 2. A new row has states of its
    // own, so an untouched field in it is not reported as Unchanged until the commit.
    EXPECT_EQ(c.fieldState(1), FieldState::AppendedUnchanged);
    c.setValue("name", "Иванов");
    EXPECT_EQ(c.fieldState(1), FieldState::AppendedChanged);
    // Gives the record number of a row with pending changes, or 0 when there is none, as after the
    // commit below.
    EXPECT_EQ(c.nextModified(), c.recNo());
    // Nothing is stored before the commit.
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 0);
    ASSERT_TRUE(c.commit().ok());
    // The filling belongs to the cursor: the stored text has no trailing spaces.
    EXPECT_EQ(storedScalar("SELECT name FROM items").toString(), "Иванов");
    EXPECT_EQ(c.fieldState(1), FieldState::Unchanged);
    EXPECT_EQ(c.nextModified(), 0);
}

TEST_P(StoreTest, FieldStatesAndValuesAsReadAndStored)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    EXPECT_EQ(c.fieldState(2), FieldState::Unchanged);
    c.setValue("qty", 7);
    EXPECT_EQ(c.fieldState(2), FieldState::Changed);
    EXPECT_EQ(c.fieldState(1), FieldState::Unchanged);
    EXPECT_EQ(c.rowState(), RowState::Changed);
    // Three readings of one field: oldValue as it was read, value from the buffer, storedValue
    // from the table. The first and last agree here because nobody else has written to the row.
    EXPECT_EQ(c.oldValue("qty").toInt(), 1);
    EXPECT_EQ(c.value("qty").toInt(), 7);
    EXPECT_EQ(c.storedValue("qty").toInt(), 1);
    c.revert();
    EXPECT_EQ(c.value("qty").toInt(), 1);
    EXPECT_EQ(c.rowState(), RowState::Unchanged);
}

TEST_P(StoreTest, TextsAreFilledToTheirWidthAndLongerValuesRefused)
{
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.append();
    // Eleven characters for a width of ten are refused rather than cut. The appended row stays
    // usable, as the next line shows.
    EXPECT_THROW(c.setValue("name", "01234567890"), store::Error);
    c.setValue("name", "0123456789");
    c.setValue("day", QDate(2012, 3, 5));
    c.setValue("paid", true);
    ASSERT_TRUE(c.commit().ok());
    c.append();
    c.setValue("name", "ab");
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT name FROM items WHERE name LIKE 'a%'").toString(), "ab");
    EXPECT_EQ(storedScalar("SELECT day FROM items WHERE name = '0123456789'").toString(), "2012-03-05");
    EXPECT_EQ(storedScalar("SELECT paid FROM items WHERE name = '0123456789'").toInt(), 1);
    // A date left blank is stored as NULL.
    EXPECT_TRUE(storedScalar("SELECT day FROM items WHERE name = 'ab'").isNull());
    // Reads the table again, so the value checked below comes from the stored "ab" and is filled
    // with eight spaces on the way in.
    c.refresh();
    c.goBottom();
    EXPECT_EQ(c.value("name").toString(), "ab        ");
}

TEST_P(StoreTest, DeletedRowsAreHiddenButStayCurrentUntilThePointerMoves)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.skip(1); // b
    c.deleteCurrent();
    // The count drops at once, while the pointer stays on the deleted row and its values can still
    // be read.
    EXPECT_EQ(c.recordCount(), 2);
    EXPECT_TRUE(c.isCurrentDeleted());
    EXPECT_EQ(c.value("qty").toInt(), 2);
    // Moves from the place of the deleted row to c. The step back then passes over b and lands on
    // a.
    c.skip(1);
    EXPECT_EQ(c.value("qty").toInt(), 3);
    c.skip(-1);
    EXPECT_EQ(c.value("qty").toInt(), 1);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 2);
    // The cursor of a query already stands on its first row, so no goTop is needed before reading.
    store::Cursor &q = s.query("curcount", "SELECT COUNT(*) AS n FROM items");
    EXPECT_EQ(q.value("n").toInt(), 2);
}

TEST_P(StoreTest, DeletingTheLastAndTheOnlyRow)
{
    storeItems({{"a", 1}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.deleteCurrent();
    EXPECT_EQ(c.recordCount(), 0);
    // No row is left to land on, so the pointer ends up at both ends, as in an empty table.
    c.skip(1);
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(c.bof());
    c.revert();
    c.goTop();
    EXPECT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.value("qty").toInt(), 1);
}

TEST_P(StoreTest, AnAppendDeletedBeforeCommitVanishes)
{
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.append();
    // The row was never stored, so dropping it from the buffer leaves nothing to insert and
    // nothing to delete.
    c.deleteCurrent();
    EXPECT_FALSE(c.hasPendingChanges());
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(storedScalar("SELECT COUNT(*) FROM items").toInt(), 0);
}

TEST_P(StoreTest, OrderSeekAndFilterOverBufferedValues)
{
    storeItems({{"Петров", 1}, {"Абрамов", 2}, {"Сидоров", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.setOrder("name");
    c.goTop();
    EXPECT_EQ(c.value("qty").toInt(), 2);
    // The key is filled to ten characters like the values it is compared with.
    EXPECT_TRUE(c.seek(QVariant(QString("Сидоров").leftJustified(10))));
    EXPECT_EQ(c.value("qty").toInt(), 3);
    // A failed seek leaves the pointer at the end, not on the row where it was.
    EXPECT_FALSE(c.seek(QVariant(QString("Нет"))));
    EXPECT_TRUE(c.eof());
    // A filter sees the buffer, not the stored values: a typed text is a value, never SQL.
    c.goTop();
    // The pointer is on Абрамов, first by name, so qty 2 below shows that the filter found this
    // very row by its uncommitted text.
    c.setValue("name", "x' OR 1=1");
    c.setFilter([](const store::RowView &row) { return row.value("name").toString().startsWith("x'"); });
    c.goTop();
    EXPECT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.value("qty").toInt(), 2);
}

// The parts are committed in a session of their own, so the second session starts from stored
// rows. The literal key values rely on the items getting codes 1 and 2 in the order they are
// stored.
TEST_P(StoreTest, RelationSetsTheChildsKeyRange)
{
    storeItems({{"a", 1}, {"b", 2}});
    {
        store::DataSession s(*db);
        store::Cursor &p = openBuffered(s, "parts");
        for (auto [code, label] : {std::pair {1, "a1"}, {1, "a2"}, {2, "b1"}}) {
            p.append();
            p.setValue("itemcode", code);
            p.setValue("label", label);
        }
        ASSERT_TRUE(p.commit().ok());
    }
    store::DataSession s(*db);
    store::Cursor &items = s.open("items");
    store::Cursor &parts = openBuffered(s, "parts");
    // Takes the parent's alias, the key computed from the parent's row, the child's alias and the
    // child's field that must equal the key.
    s.setRelation(
        "items", [](const store::RowView &r) { return r.value("code"); }, "parts", "itemcode");
    // Moving the parent is enough to set the child's range: two parts for code 1, then one for
    // code 2.
    items.goTop();
    EXPECT_EQ(parts.recordCount(), 2);
    items.skip(1);
    EXPECT_EQ(parts.recordCount(), 1);
    EXPECT_EQ(parts.value("label").toString().trimmed(), "b1");
    // A child row appended under the parent joins the range once its key is set.
    parts.append();
    // The new row's itemcode is still blank, so it lies outside the range of code 2 and isn't
    // counted.
    EXPECT_EQ(parts.recordCount(), 1);
    parts.setValue("itemcode", items.value("code"));
    EXPECT_EQ(parts.recordCount(), 2);
    EXPECT_FALSE(parts.eof());
    // A parent at its end has no key to match, so the child shows no rows, the pending append
    // included.
    items.skip(1);
    EXPECT_TRUE(parts.eof());
    EXPECT_EQ(parts.recordCount(), 0);
}

TEST_P(StoreTest, TwoSessionsSeeEachOthersChangesOnlyAfterCommit)
{
    storeItems({{"a", 1}});
    store::DataSession first(*db);
    store::DataSession second(*db);
    // With a longer interval, the move right after the commit could still show the old value.
    second.settings().refreshIntervalMs = 0;
    store::Cursor &a = first.open("items");
    store::Cursor &b = second.open("items");
    a.setBuffering(Buffering::OptimisticTable);
    b.setBuffering(Buffering::OptimisticTable);
    a.goTop();
    b.goTop();
    a.setValue("qty", 5);
    // Moves by no rows, yet counts as a move and so lets the cursor read the table again. The
    // uncommitted 5 of the first session must not show.
    b.skip(0);
    EXPECT_EQ(b.value("qty").toInt(), 1);
    ASSERT_TRUE(a.commit().ok());
    EXPECT_EQ(b.value("qty").toInt(), 1); // nothing moved yet
    b.skip(0);
    EXPECT_EQ(b.value("qty").toInt(), 5);
    // Another workstation's append shows after a move too.
    auto other = otherWorkstation();
    // Declared after the workstation whose Database it uses, so it is destroyed before it.
    store::DataSession third(*other);
    store::Cursor &c = openBuffered(third, "items");
    c.append();
    c.setValue("name", "new");
    ASSERT_TRUE(c.commit().ok());
    // The other workstation's row is stored, but b hasn't moved since.
    EXPECT_EQ(b.recordCount(), 1);
    b.goTop();
    EXPECT_EQ(b.recordCount(), 2);
}

TEST_P(StoreTest, ClosingASessionDiscardsWhatIsPendingAndItsWorkTables)
{
    // The inner session ends with a changed row and a work table and without a commit. Neither may
    // reach the next session: qty is still 1, and the same work table name is free and empty.
    storeItems({{"a", 1}});
    {
        store::DataSession s(*db);
        store::Cursor &c = openBuffered(s, "items");
        c.goTop();
        c.setValue("qty", 9);
        s.createWorkTable("curwork", {store::FieldDef::integer("n")});
    }
    EXPECT_EQ(storedScalar("SELECT qty FROM items").toInt(), 1);
    store::DataSession s(*db);
    EXPECT_NO_THROW(s.createWorkTable("curwork", {store::FieldDef::integer("n")}));
    EXPECT_EQ(s.cursor("curwork").recordCount(), 0);
}

TEST_P(StoreTest, WorkTablesOfTwoSessionsNeverMeet)
{
    store::DataSession one(*db);
    store::DataSession two(*db);
    store::Cursor &a = one.createWorkTable("curmain", {store::FieldDef::integer("n")});
    store::Cursor &b = two.createWorkTable("curmain", {store::FieldDef::integer("n")});
    a.appendRow({1});
    a.appendRow({2});
    b.appendRow({3});
    // The appended rows are visible to the session's own SQL without a commit. The same table
    // name, and the same alias for the result, mean something different in each session.
    EXPECT_EQ(one.query("curn", "SELECT COUNT(*) AS n FROM curmain").value("n").toInt(), 2);
    EXPECT_EQ(two.query("curn", "SELECT COUNT(*) AS n FROM curmain").value("n").toInt(), 1);
    // A work table may not take the name of a stored table.
    EXPECT_THROW(one.createWorkTable("items", {store::FieldDef::integer("n")}), store::Error);
}

TEST_P(StoreTest, QueryBindsParametersAndTypesColumnsByHint)
{
    storeItems({{"a", 1}, {"b'--", 2}});
    store::DataSession s(*db);
    // The name holds a quote and a comment mark and must match as plain text. Column d is a text
    // literal, so the hint is what makes it a date.
    store::Cursor &q = s.query("cur", "SELECT name, qty, '2012-03-05' AS d FROM items WHERE name = ?",
        {QString("b'--")}, {store::FieldDef::date("d")});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value("qty").toInt(), 2);
    EXPECT_EQ(q.value("d").toDate(), QDate(2012, 3, 5));
    // Field names are given in capitals, however the query spells them.
    EXPECT_EQ(q.fieldName(0), "NAME");
    EXPECT_EQ(s.currentAlias(), "cur");
}

} // namespace

namespace {

// The pointer when the table is read again under it: another workstation's commit shows on the next move.
TEST_P(StoreTest, ThePointerAtTheEndStaysThereWhenAnotherWorkstationAppends)
{
    storeItems({{"a", 1}, {"b", 2}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goBottom();
    c.skip(1);
    ASSERT_TRUE(c.eof());
    auto other = otherWorkstation();
    // Plain SQL goes round the store's own numbering, so the code is given by hand.
    support::run(*other, "INSERT INTO items (code, name, qty) VALUES (9, 'c', 3)");
    c.refresh();
    // The end was record 3, and the new row now takes that number. A pointer kept as a bare number
    // would have slid onto c.
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.recordCount(), 3);
    c.skip(-1);
    EXPECT_EQ(c.value("name").toString().trimmed(), "c");
}

TEST_P(StoreTest, ACommittedDeletionKeepsItsPlaceWhenTheTableIsReadAgain)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    s.settings().refreshIntervalMs = 0;
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    c.skip(1);
    c.deleteCurrent();
    ASSERT_TRUE(c.commit().ok());
    auto other = otherWorkstation();
    support::run(*other, "UPDATE items SET qty = 30 WHERE name = 'c'");
    // The reread table holds a and c. A pointer kept as number 2 would already be on c and step
    // past it to the end, so the deleted row's place between the two has to be remembered.
    c.skip(1);
    ASSERT_FALSE(c.eof());
    EXPECT_EQ(c.value("qty").toInt(), 30);
    c.skip(-1);
    EXPECT_EQ(c.value("qty").toInt(), 1);
}

} // namespace

namespace {

// What a bound box does: it reads the current row whenever the cursor announces new rows.
struct Reader
{
    // Reads from inside the signal handlers, so what it records is the cursor's state at the
    // moment of the announcement, not after the move has returned.
    explicit Reader(store::Cursor &c) : cursor(c)
    {
        QObject::connect(&cursor, &store::Cursor::rowsReset, [this] { read(); });
        QObject::connect(&cursor, &store::Cursor::positionChanged, [this] { read(); });
    }
    void read()
    {
        // The end gets a mark of its own, so it can't be confused with a row whose name is blank.
        names.append(cursor.eof() ? QString("<eof>") : cursor.value("name").toString().trimmed());
        counts.append(cursor.recordCount());
    }
    store::Cursor &cursor;
    QStringList names;
    QList<int> counts;
};

TEST_P(StoreTest, ABoxReadingTheCursorAsItReadsAgainSeesTheNewRows)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.goTop();
    Reader reader(c);
    auto other = otherWorkstation();
    support::run(*other, "DELETE FROM items WHERE name = 'c'");
    c.goBottom();
    // Without any announcement the loop below would have nothing to check and would pass.
    ASSERT_FALSE(reader.names.isEmpty());
    // Announced once the rows are swapped: every read sees two rows, the last one is current.
    for (int n : std::as_const(reader.counts))
        EXPECT_EQ(n, 2);
    EXPECT_EQ(reader.names.last(), "b");
    EXPECT_EQ(c.value("name").toString().trimmed(), "b");
}

// The row is edited so that its place in the order is out of date, then read repeatedly. A read
// that sorted again would show in the record number, the ordinal or the qty.
TEST_P(StoreTest, ReadingTheCursorNeverMovesIt)
{
    storeItems({{"a", 1}, {"b", 2}, {"c", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    c.setOrder("name");
    c.goBottom();
    ASSERT_EQ(c.value("name").toString().trimmed(), "c");
    // Typing a key that sorts first keeps the row where it stands until the pointer moves.
    c.setValue("name", "0");
    const store::Cursor &view = c;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(view.eof());
        EXPECT_EQ(view.recNo(), 3);
        // The ordinal counts visible rows from 0, so the last of three is 2, while recNo counts
        // from 1.
        EXPECT_EQ(view.visibleOrdinal(), 2);
        EXPECT_EQ(view.value("qty").toInt(), 3);
    }
    // The move applies the new order: "0" sorts before "a" and "b", so the edited row is now
    // first.
    c.goTop();
    EXPECT_EQ(c.value("qty").toInt(), 3);
}

struct FilterEditCase
{
    const char *name;
    bool withOrder;
};

class EditOutOfTheFilter : public StoreCaseTest<FilterEditCase>
{
};

// Аалто and Авдеев pass the filter, and Авдеев is the last of them in storage order and by name
// alike. Both variants therefore edit the row with qty 3.
TEST_P(EditOutOfTheFilter, TheRowBeingTypedIntoStaysCurrentAndShownUntilThePointerMoves)
{
    storeItems({{"Аалто", 1}, {"Бобров", 2}, {"Авдеев", 3}});
    store::DataSession s(*db);
    store::Cursor &c = openBuffered(s, "items");
    if (testCase().withOrder)
        c.setOrder("name");
    c.setFilter([](const store::RowView &row) { return row.value("name").toString().startsWith("А"); });
    c.goBottom();
    const int qty = c.value("qty").toInt();
    ASSERT_EQ(c.recordCount(), 2);
    // Each keystroke writes the whole text: the first one already takes the row out of the filter.
    for (const QString &typed : {QString("Я"), QString("Як"), QString("Яковлев Як")}) {
        c.setValue("name", typed);
        // The row no longer matches, yet it is still counted along with Аалто.
        EXPECT_EQ(c.recordCount(), 2);
        EXPECT_FALSE(c.eof());
        EXPECT_EQ(c.value("qty").toInt(), qty);
        EXPECT_EQ(c.value("name").toString().trimmed(), typed);
    }
    // Storing the row is not a move: it stays current although the filter rejects it.
    ASSERT_TRUE(c.commitCurrent().ok());
    EXPECT_EQ(storedScalar(QString("SELECT name FROM items WHERE qty = %1").arg(qty)).toString(), "Яковлев Як");
    EXPECT_FALSE(c.eof());
    // The first move applies the filter again, and Аалто is the one row left.
    c.goTop();
    EXPECT_EQ(c.recordCount(), 1);
    c.goBottom();
    EXPECT_NE(c.value("qty").toInt(), qty);
}

INSTANTIATE_TEST_SUITE_P(Store, EditOutOfTheFilter,
    ::testing::ValuesIn(support::onEngines<FilterEditCase>({{"StorageOrder", false}, {"OrderedByName", true}})),
    support::namedOnEngine<FilterEditCase>());

} // namespace
