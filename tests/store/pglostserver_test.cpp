// The server killed and started again under an open store: while it is away every operation fails as "no
// connection"; once it is back the next one reconnects, listens again and reads every table whole; a
// transaction the loss cut short never goes on without it.
#include "pgfixture.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QSocketNotifier>

namespace {

class PgLostServer : public PgStoreTest
{
protected:
    std::unique_ptr<store::Engine> workstation() { return storage->connect("test"); }

    void insertOn(store::Engine &e, int code, const QString &name)
    {
        auto t = e.table(items, store::TableScope::Stored);
        insert(*t, {code, name});
    }

    // The server goes as in a power cut, and comes back with what it had committed.
    void crashAndRestart(const std::function<void()> &whileAway = {})
    {
        // The tests' server commits without waiting for its log: what was committed is written out first.
        command(QStringLiteral("CHECKPOINT"));
        QString why;
        ASSERT_TRUE(support::PgServer::shared().crash(&why)) << why.toStdString();
        if (whileAway)
            whileAway();
        ASSERT_TRUE(support::PgServer::shared().restart(&why)) << why.toStdString();
        const store::pg::Status reopened = other.open(conninfo(), QStringLiteral("psql@elsewhere"));
        ASSERT_TRUE(reopened) << reopened.message.toStdString();
    }

    // Waits until the engine's foreign changes move from `from`; `from` when nothing came for five seconds.
    static qint64 waitForAMove(store::pg::PgEngine &e, qint64 from)
    {
        QDeadlineTimer deadline(5000);
        for (;;) {
            const qint64 now = e.foreignChanges();
            if (now != from || deadline.hasExpired())
                return now;
            QSocketNotifier readable(e.connection().socket(), QSocketNotifier::Read);
            QSignalSpy spy(&readable, &QSocketNotifier::activated);
            spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
};

TEST_F(PgLostServer, AwayEverythingFailsBackTheNextOperationReconnectsReadsWholeAndHearsAgain)
{
    auto mine = workstation();
    auto &own = static_cast<store::pg::PgEngine &>(*mine);
    ASSERT_TRUE(mine->beginWrite().ok());
    insertOn(*mine, 1, "first");
    ASSERT_TRUE(mine->commit().ok());
    const qint64 seen = mine->tableVersion("items");
    const qint64 before = mine->foreignChanges();

    crashAndRestart([&] {
        EXPECT_NE(mine->foreignChanges(), before);
        EXPECT_EQ(mine->beginWrite().number, store::ServerNotReached);
        try {
            mine->tableVersion("items");
            ADD_FAILURE() << "a read without the server should fail";
        } catch (const store::Error &e) {
            EXPECT_EQ(e.number(), store::ServerNotReached);
        }
    });

    // Nothing changed meanwhile, yet what the lost session had heard is gone: the table is read whole once.
    const qint64 back = mine->foreignChanges();
    EXPECT_TRUE(own.connection().isOpen());
    const store::ChangesSince afterLoss = mine->changesSince("items", seen);
    EXPECT_FALSE(afterLoss.complete);
    EXPECT_EQ(afterLoss.version, seen);
    EXPECT_TRUE(mine->changesSince("items", afterLoss.version).complete) << "whole once, then as before";

    // Listening again: another program's commit moves the count.
    sql(QStringLiteral("INSERT INTO items (code, name) VALUES (2, 'other')"));
    EXPECT_NE(waitForAMove(own, back), back);
    const store::ChangesSince news = mine->changesSince("items", afterLoss.version);
    EXPECT_TRUE(news.complete);
    EXPECT_EQ(news.rows.size(), 1);

    ASSERT_TRUE(mine->beginWrite().ok());
    insertOn(*mine, 3, "third");
    ASSERT_TRUE(mine->commit().ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(name, ',' ORDER BY code) FROM items")).toString(),
        QStringLiteral("first,other,third"));
}

TEST_F(PgLostServer, ATransactionCutByTheLossStaysFailedUntilItEnds)
{
    auto mine = workstation();
    ASSERT_TRUE(mine->beginWrite().ok());
    insertOn(*mine, 1, "first");
    crashAndRestart();

    // The server is back, but the transaction is gone: its next rows must not be stored on their own.
    auto t = mine->table(items, store::TableScope::Stored);
    QVariantList stored;
    for (int i = 0; i < items.fields.size(); ++i)
        stored << store::toStored(items.fields.at(i), i == 0 ? QVariant(2) : i == 1 ? QVariant("second") : QVariant());
    store::RowId id = 0;
    const store::Result cut = t->insert(stored, &id);
    EXPECT_EQ(cut.number, store::ServerNotReached) << cut.message.toStdString() << " / " << cut.detail.toStdString();
    try {
        mine->run(QStringLiteral("INSERT INTO items (code, name) VALUES (?, ?)"), {4, QStringLiteral("fourth")});
        ADD_FAILURE() << "a statement of the cut transaction ran without it";
    } catch (const store::Error &e) {
        EXPECT_EQ(e.number(), store::ServerNotReached);
    }
    EXPECT_EQ(mine->commit().number, store::ServerNotReached);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM items")).toLongLong(), 0) << "nothing half written";

    ASSERT_TRUE(mine->beginWrite().ok()) << "the next transaction reconnects";
    insertOn(*mine, 3, "third");
    ASSERT_TRUE(mine->commit().ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(name, ',') FROM items")).toString(), QStringLiteral("third"));
}

} // namespace
