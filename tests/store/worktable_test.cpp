// The session's work tables in memory: nothing of them reaches the engine, they go back with a rolled back
// transaction as the stored tables do, a query that names one sees it as committed, and a lost connection to
// a server loses none of them.
#include "store/postgres/pgengine.h"
#include "storefixture.h"
#include "support/sentstatements.h"

namespace {

using store::FieldDef;

const QList<FieldDef> kFields {FieldDef::text("begintime", 5), FieldDef::integer("n")};

QList<QVariantList> slotRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("%1:00").arg(8 + i, 2, 10, QLatin1Char('0')), i});
    return rows;
}

TEST_P(StoreTest, AWorkTableIsMadeFilledEditedCommittedAndDroppedWithoutAStatement)
{
    store::DataSession s(*db);
    support::SentStatements watch(s);
    store::Cursor &c = s.createWorkTable("curmain", kFields, slotRows(12));
    c.setBuffering(store::Buffering::OptimisticTable);
    c.goToRecord(3);
    c.setValue("n", 40);
    c.appendRow({"20:00", 7});
    ASSERT_TRUE(c.commit().ok());
    c.goTop();
    c.deleteCurrent();
    ASSERT_TRUE(c.commit().ok());
    c.goToRecord(2);
    c.setValue("n", 99);
    c.revert();
    store::Cursor &pivot = s.pivot("curmain", "curmainx1", 1, 2, 2);
    EXPECT_EQ(pivot.recordCount(), 12);
    s.close("curmainx1");
    s.close("curmain");
    EXPECT_EQ(watch.sent.join(QLatin1Char('\n')).toStdString(), "") << "a work table is the session's own, in memory";
}

TEST_P(StoreTest, AWorkTableKeepsItsOrderItsCommitsAndAQueryOverItSeesThem)
{
    store::DataSession s(*db);
    store::Cursor &c = s.createWorkTable("curmain", kFields, slotRows(3));
    c.setBuffering(store::Buffering::OptimisticTable);
    c.goToRecord(2);
    c.setValue("n", 5);
    ASSERT_TRUE(c.commit().ok());
    c.goToRecord(3);
    c.setValue("n", 6); // pending: a query sees what is committed
    EXPECT_EQ(s.query("curn", "SELECT SUM(n) AS n FROM curmain").value("n").toInt(), 0 + 5 + 2);
    c.revert();
    // The copy is made afresh for every query: a later commit is seen by the next one.
    c.goTop();
    c.deleteCurrent();
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(s.query("curn", "SELECT COUNT(*) AS n, SUM(n) AS total FROM curmain").value("n").toInt(), 2);
    EXPECT_EQ(s.cursor("curn").value("total").toInt(), 5 + 2);
    const QList<QVariantList> rows = s.cursor("curmain").visibleRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), (QVariantList {"09:00", 5LL}));
    EXPECT_EQ(rows.at(1), (QVariantList {"10:00", 2LL}));
}

INSTANTIATE_TEST_SUITE_P(Store, StoreTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

// A work table committed inside a transaction: the transaction's rollback puts it back as it was, its rows
// pending again, as for a stored table; an inner level rolled back takes only its own commit with it.
struct RollbackCase
{
    const char *name;
    bool inner; // the commit at an inner level, which alone is rolled back
};

class WorkTableRollback : public StoreCaseTest<RollbackCase>
{
};

TEST_P(WorkTableRollback, PutsTheWorkTableBackAndItsRowsArePendingAgain)
{
    const RollbackCase &k = GetParam().value;
    store::DataSession s(*db);
    store::Cursor &c = s.createWorkTable("curmain", kFields, slotRows(2));
    c.setBuffering(store::Buffering::OptimisticTable);
    ASSERT_TRUE(s.begin().ok());
    c.goTop();
    c.setValue("n", 10);
    ASSERT_TRUE(c.commit().ok());
    if (k.inner) {
        ASSERT_TRUE(s.begin().ok());
    }
    c.goToRecord(2);
    c.setValue("n", 20);
    c.appendRow({"12:00", 30});
    ASSERT_TRUE(c.commit().ok());
    EXPECT_FALSE(c.hasPendingChanges());
    s.rollback();
    if (k.inner) {
        ASSERT_TRUE(s.end().ok());
    }

    // Rolled back, the rows are pending again; a revert then shows what was stored before.
    EXPECT_TRUE(c.hasPendingChanges());
    c.revert();
    const QList<QVariantList> rows = c.visibleRows();
    const qlonglong first = k.inner ? 10 : 0;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0), (QVariantList {"08:00", first}));
    EXPECT_EQ(rows.at(1), (QVariantList {"09:00", 1LL}));
    EXPECT_EQ(s.query("curn", "SELECT SUM(n) AS n FROM curmain").value("n").toLongLong(), first + 1);
}

INSTANTIATE_TEST_SUITE_P(Store, WorkTableRollback,
    ::testing::ValuesIn(support::onEngines<RollbackCase>({{"Outermost", false}, {"InnerLevel", true}})),
    support::namedOnEngine<RollbackCase>());

// On a server: the connection lost and made again leaves the work tables as they were.
class PgWorkTable : public ::testing::Test, public StoreFixture
{
protected:
    PgWorkTable() : StoreFixture(support::postgres()) { }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

TEST_F(PgWorkTable, ALostConnectionLeavesTheWorkTablesAsTheyWere)
{
    store::DataSession s(*db);
    store::Cursor &items = openBuffered(s, "items");
    store::Cursor &c = s.createWorkTable("curmain", kFields, slotRows(3));
    c.setBuffering(store::Buffering::OptimisticTable);
    auto &server = dynamic_cast<store::pg::PgEngine &>(s.engine());
    const int first = server.connection().backendPid();
    ASSERT_TRUE(storedScalar(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(first)).toBool());

    // The next read of a stored table makes the connection again.
    items.refresh();
    c.goToRecord(3);
    EXPECT_EQ(c.value("begintime").toString(), "10:00");
    c.setValue("n", 12);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(c.recordCount(), 3);
    EXPECT_EQ(s.query("curn", "SELECT SUM(n) AS n FROM curmain").value("n").toInt(), 0 + 1 + 12);
    EXPECT_NE(server.connection().backendPid(), first) << "the session works on a connection made again";
}

} // namespace
