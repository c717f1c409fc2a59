// Saving while the server goes away: the server is killed in the middle of a multi-row commit, and the form's
// edits must outlive it whole, to be stored once when the server is back.
#include "framework/recordsaver.h"
#include "store/datasession.h"
#include "store/postgres/pgconnection.h"
#include "support/bufferedrows.h"
#include "support/pgserver.h"
#include "support/scriptedprompter.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <thread>

using support::Message;

namespace {

const QString attention = QStringLiteral("Внимание!");
const QString lostNotice
    = QStringLiteral("Нет связи с сервером базы данных: изменения не сохранены. Они остались в окне; сохраните их "
                     "еще раз, когда связь восстановится.");

void define(store::Database &db)
{
    using store::FieldDef;
    store::TableDef owners;
    owners.name = "owners";
    owners.assignsCode = true;
    owners.fields = {FieldDef::integer("code"), FieldDef::text("name", 20)};
    db.defineTable(owners);
}

// Kills the server once a session of it waits in the sleeping trigger: the commit is cut between its rows.
void crashWhenAsleep(QString *why)
{
    store::pg::Connection watcher;
    if (!watcher.open(support::PgServer::shared().conninfo(QStringLiteral("postgres")), QStringLiteral("watcher"))) {
        *why = QStringLiteral("the watcher could not connect");
        return;
    }
    for (;;) {
        store::pg::Rows rows;
        if (!watcher.query(
                QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'"), {}, &rows)) {
            *why = QStringLiteral("the watcher lost the server");
            return;
        }
        if (rows.value(0, 0).toLongLong() > 0)
            break;
        // Waits on the server, not on a timer: the next look comes after the server's own short pause.
        watcher.query(QStringLiteral("SELECT pg_sleep(0.01)"));
    }
    // The tests' server commits without waiting for its log: what was committed is written out first, so that
    // the crash loses only the cut transaction.
    watcher.command(QStringLiteral("CHECKPOINT"));
    watcher.close();
    support::PgServer::shared().crash(why);
}

TEST(SaveWithServerLost, MidCommitStoresNothingKeepsTheEditsAndTheNextSaveStoresThemOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    support::TestDatabase db(support::postgres(), dir.filePath("data/virando.db"), define);
    db.run("CREATE FUNCTION owners_sleep() RETURNS trigger LANGUAGE plpgsql AS "
           "$$BEGIN IF NEW.name = 'Второй' THEN PERFORM pg_sleep(60); END IF; RETURN NEW; END$$");
    db.run("CREATE TRIGGER owners_sleep BEFORE INSERT ON owners FOR EACH ROW EXECUTE FUNCTION owners_sleep()");
    store::DataSession session(*db);
    store::Cursor &owners = support::openBuffered(session, "owners");
    owners.appendRow({QVariant(), QStringLiteral("Первый")});
    owners.appendRow({QVariant(), QStringLiteral("Второй")});
    owners.appendRow({QVariant(), QStringLiteral("Третий")});

    support::ScriptedPrompter prompts;
    QString crashFailure;
    std::thread killer(crashWhenAsleep, &crashFailure);
    const bool saved = framework::RecordSaver(session, prompts).save({}, {});
    killer.join();
    ASSERT_TRUE(crashFailure.isEmpty()) << crashFailure.toStdString();
    EXPECT_FALSE(saved);
    EXPECT_EQ(prompts.messages(), (std::vector<Message> {{lostNotice, attention}}));
    EXPECT_TRUE(owners.hasPendingChanges()) << "the edits stay in the window";

    QString why;
    ASSERT_TRUE(support::PgServer::shared().restart(&why)) << why.toStdString();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM owners").toInt(), 0) << "none of the cut commit's rows is stored";
    db.run("DROP TRIGGER owners_sleep ON owners");

    support::ScriptedPrompter again;
    EXPECT_TRUE(framework::RecordSaver(session, again).save({}, {}));
    EXPECT_TRUE(again.messages().empty());
    EXPECT_FALSE(owners.hasPendingChanges());
    EXPECT_EQ(db.scalar("SELECT string_agg(name, ',' ORDER BY code) FROM owners").toString(),
        QStringLiteral("Первый,Второй,Третий"))
        << "stored once, after the server came back";
    EXPECT_EQ(owners.recordCount(), 3);
}

} // namespace
