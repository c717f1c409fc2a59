// Saving when the connection goes once COMMIT has been sent: the save reports what the server did with it. A
// commit that stood is a save like any other and the edits are never stored again; one that did not leaves the
// edits in the window, to be saved once when the server is back.
#include "framework/recordsaver.h"
#include "store/datasession.h"
#include "store/postgres/pgengine.h"
#include "support/bufferedrows.h"
#include "support/scriptedprompter.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using support::Message;

namespace {

const QString attention = QStringLiteral("Внимание!");
const QString lostNotice
    = QStringLiteral("Нет связи с сервером базы данных: изменения не сохранены. Они остались в окне; сохраните их "
                     "еще раз, когда связь восстановится.");
const QString storedAfterAll = QStringLiteral(
    "Ошибка при обновлении таблицы: Ошибка: сохранение, ответ на которое не дошел из-за потери связи, все же "
    "записано на сервере; эти изменения уже сохранены и второй раз не записываются.");

void define(store::Database &db)
{
    using store::FieldDef;
    store::TableDef owners;
    owners.name = "owners";
    owners.assignsCode = true;
    owners.fields = {FieldDef::integer("code"), FieldDef::text("name", 20)};
    db.defineTable(owners);
}

enum class Loss
{
    ReplyCut, // the connection cut once the server has committed: its reply never arrives
    SessionEnded, // the server ends the session at the commit's deferred trigger: nothing commits
};

struct Case
{
    const char *name;
    Loss loss;
    bool askable; // the server can be asked again at once
    std::vector<Message> first; // what the save that lost its connection says
    bool firstSaved;
    std::vector<Message> second; // what the save made again after it says
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class SaveWithCommitReplyLost : public ::testing::TestWithParam<Case>
{
};

TEST_P(SaveWithCommitReplyLost, TheSaveTellsWhatTheServerDidAndNothingIsStoredTwice)
{
    const Case &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    support::TestDatabase db(support::postgres(), dir.filePath("data/virando.db"), define);
    if (c.loss == Loss::SessionEnded) {
        // The first commit only: a sequence is drawn whatever becomes of the transaction.
        db.run("CREATE SEQUENCE owners_cuts");
        db.run("CREATE FUNCTION owners_end_session() RETURNS trigger LANGUAGE plpgsql AS "
               "$$BEGIN IF nextval('owners_cuts') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
               "RETURN NULL; END$$");
        db.run("CREATE CONSTRAINT TRIGGER owners_end_session AFTER INSERT ON owners DEFERRABLE INITIALLY DEFERRED "
               "FOR EACH ROW EXECUTE FUNCTION owners_end_session()");
    }
    store::DataSession session(*db);
    store::Cursor &owners = support::openBuffered(session, "owners");
    auto &engine = dynamic_cast<store::pg::PgEngine &>(session.engine());
    owners.appendRow({QVariant(), QStringLiteral("Первый")});
    owners.appendRow({QVariant(), QStringLiteral("Второй")});

    bool cut = false;
    engine.connection().setLoseReply([&](const QString &sql) {
        if (c.loss != Loss::ReplyCut || sql != QLatin1String("COMMIT") || cut)
            return false;
        cut = true;
        return true;
    });
    const store::pg::PgEngine::Reopen reopen = engine.reopen();
    if (!c.askable)
        engine.setReopen([](store::pg::Connection &) {
            store::pg::Status away;
            away.number = store::ServerNotReached;
            return away;
        });

    support::ScriptedPrompter prompts;
    EXPECT_EQ(framework::RecordSaver(session, prompts).save({}, {}), c.firstSaved);
    engine.connection().setLoseReply({});
    engine.setReopen(reopen);
    EXPECT_EQ(cut, c.loss == Loss::ReplyCut);
    EXPECT_EQ(prompts.messages(), c.first);
    EXPECT_EQ(owners.hasPendingChanges(), !c.firstSaved) << "the edits stay in the window unless saved";

    support::ScriptedPrompter again;
    EXPECT_EQ(framework::RecordSaver(session, again).save({}, {}), c.second.empty());
    EXPECT_EQ(again.messages(), c.second);
    EXPECT_FALSE(owners.hasPendingChanges());
    EXPECT_EQ(
        db.scalar("SELECT string_agg(name, ',' ORDER BY code) FROM owners").toString(), QStringLiteral("Первый,Второй"))
        << "stored once";
    owners.refresh();
    EXPECT_EQ(owners.recordCount(), 2) << "the window shows what is stored";
}

INSTANTIATE_TEST_SUITE_P(Framework, SaveWithCommitReplyLost,
    ::testing::Values(Case {"commitStoodIsASave", Loss::ReplyCut, true, {}, true, {}},
        Case {"commitEndedKeepsTheEdits", Loss::SessionEnded, true, {{lostNotice, attention}}, false, {}},
        Case {"commitStoodLearntAtTheNextSave", Loss::ReplyCut, false, {{lostNotice, attention}}, false,
            {{storedAfterAll, attention}}},
        Case {"commitEndedServerAwayKeepsTheEdits", Loss::SessionEnded, false, {{lostNotice, attention}}, false, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
