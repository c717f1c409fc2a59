// A connection lost once COMMIT has been sent and before its reply came: the engine asks the server whether
// the transaction stood, by the id it read as the transaction began. Committed, the commit is a success and
// nothing is written again; aborted, nothing is stored. When the server cannot be asked at once, the answer
// is learnt before the next transaction: a commit that stood after all is never stored a second time.
#include "pgfixture.h"

namespace {

// How the connection is lost at the commit.
enum class Loss
{
    ReplyCut, // the connection cut once the server has committed: its reply never arrives
    SessionEnded, // the session ended by the server at the commit's deferred trigger: nothing commits
    CutBeforeCommit, // the socket shut just before COMMIT: the server never gets it, its session may linger
};

struct Case
{
    const char *name;
    Loss loss;
    bool askable; // the server can be reached again at the commit
    bool implicit; // the transaction begun by a savepoint and committed by its release
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const QString storedAfterAll
    = QStringLiteral("сохранение, ответ на которое не дошел из-за потери связи, все же записано на сервере; "
                     "эти изменения уже сохранены и второй раз не записываются.");

class PgLostCommit : public PgStoreTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        PgStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        if (GetParam().loss == Loss::SessionEnded) {
            // Ends its own session as the commit runs the deferred check, the first time only (a sequence is
            // drawn whatever becomes of the transaction): the server aborts the transaction.
            command(QStringLiteral("CREATE SEQUENCE items_cuts"));
            command(QStringLiteral("CREATE FUNCTION items_end_session() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$BEGIN IF NEW.name = 'cut' AND nextval('items_cuts') = 1 THEN "
                                   "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NULL; END$$"));
            command(QStringLiteral("CREATE CONSTRAINT TRIGGER items_end_session AFTER INSERT ON items "
                                   "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION items_end_session()"));
        }
    }

    void insertOn(store::Engine &e, int code, const QString &name)
    {
        auto t = e.table(items, store::TableScope::Stored);
        insert(*t, {code, name});
    }

    int stored(const QString &name)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM items WHERE name = ?"), {name}).toInt();
    }
};

TEST_P(PgLostCommit, TheServerSaysWhetherTheCommitStoodAndNothingIsStoredTwice)
{
    const Case &c = GetParam();
    auto mine = storage->connect("test");
    auto &engine = static_cast<store::pg::PgEngine &>(*mine);
    const int pidBefore = engine.connection().backendPid();

    bool cut = false;
    engine.connection().setLoseReply([&](const QString &sql) {
        if (c.loss != Loss::ReplyCut || sql != QLatin1String("COMMIT") || cut)
            return false;
        cut = true;
        return true;
    });
    engine.connection().setWatch([&](const QString &sql, bool) {
        if (c.loss == Loss::CutBeforeCommit && sql.endsWith(QLatin1String("COMMIT")) && !cut) {
            cut = true;
            engine.connection().cut();
        }
    });
    const store::pg::PgEngine::Reopen reopen = engine.reopen();
    if (!c.askable) {
        engine.setReopen([](store::pg::Connection &) {
            store::pg::Status s;
            s.number = store::ServerNotReached;
            return s;
        });
    }

    ASSERT_TRUE((c.implicit ? mine->savepoint("rows") : mine->beginWrite()).ok());
    insertOn(*mine, 1, "cut");
    const store::Result committed = c.implicit ? mine->release("rows") : mine->commit();
    engine.connection().setLoseReply({});
    engine.connection().setWatch({});
    EXPECT_EQ(cut, c.loss != Loss::SessionEnded) << "the seam cut the connection";

    const bool stood = c.loss == Loss::ReplyCut;
    EXPECT_EQ(stored("cut"), stood ? 1 : 0) << "the server's own outcome";
    if (c.askable) {
        // Asked at once: the answer is the commit's own.
        EXPECT_EQ(committed.number, stood ? store::NoError : store::ServerNotReached)
            << committed.message.toStdString();
        EXPECT_NE(engine.connection().backendPid(), pidBefore) << "asked on a new connection";
    } else {
        EXPECT_EQ(committed.number, store::ServerNotReached) << "not known yet: told as not stored";
        engine.setReopen(reopen);
    }

    // The save made again, as a form whose edits were kept does it.
    const store::Result again = mine->beginWrite();
    if (!c.askable && stood) {
        EXPECT_EQ(again.number, store::GeneralFailure);
        EXPECT_EQ(again.message, storedAfterAll);
        EXPECT_FALSE(engine.connection().inTransaction());
    } else {
        ASSERT_TRUE(again.ok()) << again.message.toStdString();
        if (!stood)
            insertOn(*mine, 1, "cut");
        ASSERT_TRUE(mine->commit().ok());
    }
    EXPECT_EQ(stored("cut"), 1) << "stored once";

    // And the engine goes on as before.
    ASSERT_TRUE(mine->beginWrite().ok());
    insertOn(*mine, 2, "next");
    ASSERT_TRUE(mine->commit().ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT string_agg(name, ',' ORDER BY code) FROM items")).toString(),
        QStringLiteral("cut,next"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pidBefore}).toInt(), 0)
        << "the lost session is gone";
}

INSTANTIATE_TEST_SUITE_P(Store, PgLostCommit,
    ::testing::Values(Case {"replyCutCommitStood", Loss::ReplyCut, true, false},
        Case {"replyCutAtASavepointsRelease", Loss::ReplyCut, true, true},
        Case {"sessionEndedNothingStored", Loss::SessionEnded, true, false},
        Case {"cutBeforeCommitNothingStored", Loss::CutBeforeCommit, true, false},
        Case {"cutBeforeAReleaseNothingStored", Loss::CutBeforeCommit, true, true},
        Case {"replyCutServerAwayLearntAtTheNextBegin", Loss::ReplyCut, false, false},
        Case {"replyCutAtAReleaseServerAway", Loss::ReplyCut, false, true},
        Case {"sessionEndedServerAwayNothingStored", Loss::SessionEnded, false, false}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
