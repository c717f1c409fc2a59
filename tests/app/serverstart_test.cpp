// Start-up on a database server: the schema made by the administrator, the login asked for, and each way the
// start can fail told in Russian with what to do; nothing created on the server by a workstation's start.
#include "clinic/tables.h"
#include "shellfixture.h"
#include "store/engine.h"
#include "store/postgres/pgconnection.h"
#include "store/serverdatabase.h"
#include "support/pgserver.h"

#include <deque>

namespace shelltest {
namespace {

using support::Message;

// Starts the program against a real PostgreSQL server shared by the tests, with a database of its
// own for each test. The fixture's SetUp obtains that database and its connection string, and
// installs a login callback that answers from a queue and records what it was asked. A test
// usually makes the schema first, then adjusts roles or tables over a separate connection, hands
// the connection string to startup and starts it. It then compares the messages shown, the state
// of the run and, where nothing may be created, the relations on the server. The schema has to
// come before the roles, because they join a group that it sets up.
class ServerStartTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // GoogleTest does not run the test body after a fatal failure in SetUp, so the tests can
        // count on a running server and a non-empty database name.
        support::PgServer &server = support::PgServer::shared();
        ASSERT_TRUE(server.running()) << server.failure().toStdString();
        QString why;
        database = server.freshDatabase(&why);
        ASSERT_FALSE(database.isEmpty()) << why.toStdString();
        conninfo = server.conninfo(database);
        startup.setLoginAsk([this](const QString &server, const QString &refusal, QString &user, QString &password) {
            // The ask is recorded before the queue is looked at, so an ask the user gives up on is
            // counted too. At this moment user still holds the name filled in by the program;
            // further down it is overwritten with the scripted one.
            asked.push_back({server, refusal, user});
            if (logins.empty())
                return false;
            // This makes a copy of the front pair, not a reference to it, so the two names stay
            // valid after pop_front.
            const auto [givenUser, givenPassword] = logins.front();
            logins.pop_front();
            user = givenUser;
            password = givenPassword;
            return true;
        });
    }

    // The administrator's --create-schema.
    QStringList makeSchema()
    {
        // The tables are defined before the rights are granted, as the grants are made on tables
        // that exist. The returned lines are the report to the administrator, whose last line sums
        // up the owner and the number of tables.
        store::ServerOpening opening;
        opening.conninfo = conninfo;
        opening.makeSchema = true;
        std::unique_ptr<store::Database> db = store::openServerDatabase(opening);
        clinic::defineTables(*db);
        return store::grantServerRoles(*db);
    }

    // SQL as the server's superuser, as the administrator would type it in psql.
    void admin(const QString &sql)
    {
        // Opens a connection of its own, separate from the program's, and closes it on return. A
        // failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        store::pg::Connection db;
        ASSERT_TRUE(db.open(conninfo, QStringLiteral("admin@test")).ok());
        const store::pg::Status s = db.command(sql);
        ASSERT_TRUE(s.ok()) << sql.toStdString() << ": " << s.message.toStdString();
    }

    // Tells whether a relation of this name exists: to_regclass gives NULL for an unknown name
    // instead of an error. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    bool stored(const QString &relation)
    {
        store::pg::Connection db;
        EXPECT_TRUE(db.open(conninfo, QStringLiteral("admin@test")).ok());
        store::pg::Rows rows;
        EXPECT_TRUE(db.query(QStringLiteral("SELECT to_regclass(?)::text"), {relation}, &rows).ok());
        return !rows.value(0, 0).isNull();
    }

    // Adds the user to the end of the fixture's connection string, so the program logs in under
    // that role.
    void startAs(const QString &user)
    {
        startup.setServer(conninfo + QStringLiteral(" user=") + user);
        start();
    }

    // A login of a person, trusted by the test server (no password), in the given group.
    void person(const QString &name, const QString &group = {})
    {
        // Roles belong to the whole server, not to one database, so a role left by an earlier test
        // would make CREATE ROLE fail. The name goes into the SQL unquoted and must be a plain
        // lower-case identifier. For nurse_a in virando_staff the second command reads CREATE ROLE
        // nurse_a LOGIN IN ROLE virando_staff.
        admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(name));
        admin(QStringLiteral("CREATE ROLE %1 LOGIN%2")
                  .arg(name, group.isEmpty() ? QString() : QStringLiteral(" IN ROLE ") + group));
    }

    // Tests compare the whole message with this one, so a different title, button set or icon
    // fails them as well as a different text.
    Message warning(const QString &text) const
    {
        return Message {text, QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    }

    struct Ask
    {
        // The refusal is empty on the first ask and says why the last login failed on later ones.
        QString server, refusal, user;
        bool operator==(const Ask &) const = default;
    };

    QString database, conninfo;
    // Answers for the login asks, user and password, taken from the front; an empty queue means
    // the user gives up.
    std::deque<std::pair<QString, QString>> logins;
    std::vector<Ask> asked;
    support::ScriptedPrompter prompts;
};

TEST_F(ServerStartTest, AnEmptyDatabaseIsRefusedAndNothingIsMadeOnTheServer)
{
    startup.setServer(conninfo);
    start();

    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(prompts.messages(),
        std::vector<Message> {warning(QStringLiteral("В базе данных %1 на сервере этого компьютера нет таблиц "
                                                     "программы. Попросите администратора создать их командой "
                                                     "virando --create-schema.")
                                          .arg(database))});
    // Looked up over a separate connection, so the check does not depend on what the refused start
    // reports about itself.
    EXPECT_FALSE(stored(QStringLiteral("store_changes")));
    EXPECT_FALSE(stored(QStringLiteral("patients")));
}

TEST_F(ServerStartTest, TheSchemaMadeByTheAdministratorStartsTheProgramAndIsMadeOnce)
{
    const QStringList first = makeSchema();
    // Only the last line is compared on the first run: the groups belong to the server and may be
    // there from an earlier test, so the lines about them can differ. The number of tables is part
    // of the text and changes when the schema gains or loses one.
    EXPECT_EQ(first.last(),
        QStringLiteral("Таблицы программы (11) принадлежат группе virando_admin; группа virando_staff может читать и "
                       "изменять их."));
    // Made again over itself, it changes nothing and says the groups are there.
    const QStringList again = makeSchema();
    EXPECT_EQ(again.mid(0, 2),
        (QStringList {
            QStringLiteral("Группа virando_staff уже есть."), QStringLiteral("Группа virando_admin уже есть.")}));

    startup.setServer(conninfo);
    start();
    ASSERT_TRUE(startup.isRunning());
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_FALSE(startup.database()->isReadOnly());
    EXPECT_EQ(startup.database()->path(), QStringLiteral("%1 на сервере этого компьютера").arg(database));
}

TEST_F(ServerStartTest, ASchemaOlderThanTheProgramIsRefusedNamingWhatItLacks)
{
    makeSchema();
    // Taking one column away turns a current schema into an older one; the message has to name
    // exactly this table and column.
    admin(QStringLiteral("ALTER TABLE procedures DROP COLUMN nomoney"));
    startup.setServer(conninfo);
    start();

    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(prompts.messages(),
        std::vector<Message> {warning(QStringLiteral("Таблицы программы в базе данных %1 на сервере этого компьютера "
                                                     "созданы более старой версией программы (в таблице procedures "
                                                     "нет поля nomoney). Попросите администратора обновить их "
                                                     "командой virando --create-schema.")
                                          .arg(database))});
    EXPECT_FALSE(stored(QStringLiteral("procedures_nomoney_back"))) << "nothing was added";
}

TEST_F(ServerStartTest, AStaffLoginWritesAndALoginThatOnlyReadsIsToldSo)
{
    makeSchema();
    person(QStringLiteral("nurse_a"), QStringLiteral("virando_staff"));
    startAs(QStringLiteral("nurse_a"));
    ASSERT_TRUE(startup.isRunning());
    EXPECT_TRUE(prompts.messages().empty());
    // Having the run started does not prove the right to write, so a second connection takes a
    // code for doctors inside a transaction and commits it.
    std::unique_ptr<store::Engine> engine = startup.database()->storage().connect(QStringLiteral("check"));
    ASSERT_TRUE(engine->beginWrite().ok());
    EXPECT_GT(engine->takeCode(QStringLiteral("doctors")), 0);
    EXPECT_TRUE(engine->commit().ok());
    // The extra connection is dropped before the database it came from is shut down. The same
    // startup object is then started a second time, so the first window's deferred deletions are
    // run as well.
    engine.reset();
    startup.shutdown();
    settle();

    person(QStringLiteral("viewer_a"));
    // This grant covers only tables that exist when it runs, so it has to follow makeSchema. With
    // SELECT alone the run still starts, but read-only and with a warning.
    admin(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO viewer_a"));
    startAs(QStringLiteral("viewer_a"));
    ASSERT_TRUE(startup.isRunning());
    EXPECT_TRUE(startup.database()->isReadOnly());
    EXPECT_EQ(prompts.messages(),
        std::vector<Message> {warning(QStringLiteral("У пользователя viewer_a нет права записи в базу данных %1 на "
                                                     "сервере: данные можно смотреть, но изменения не будут "
                                                     "сохранены.")
                                          .arg(database))});
}

TEST_F(ServerStartTest, ALoginWithoutRightsToTheTablesIsToldWhomToAsk)
{
    makeSchema();
    // No group and no grants: the role can connect but not read the tables. Unlike viewer_a, who
    // may read, it gets no run at all.
    person(QStringLiteral("stranger_a"));
    startAs(QStringLiteral("stranger_a"));

    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(prompts.messages(),
        std::vector<Message> {warning(QStringLiteral("У пользователя stranger_a нет прав на таблицы программы в базе "
                                                     "данных %1 на сервере этого компьютера. Попросите администратора "
                                                     "включить вас в группу virando_staff.")
                                          .arg(database))});
}

// When the last password is right, asks equals the number typed; when the user gives up, it is one
// more. WrongThenRight types two and is asked twice, while WrongThenGivenUp types one and is asked
// twice, the second ask finding the queue empty.
struct LoginCase
{
    const char *name;
    std::vector<QString> typed; // the password the person types at each ask, in order
    bool starts;
    int asks;
};

class ServerLoginTest : public ServerStartTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(ServerLoginTest, ThePasswordIsAskedAgainUntilTheServerTakesItOrTheUserGivesUp)
{
    makeSchema();
    const QString user = support::PgServer::passwordUser();
    // The cases share one role name, so it is dropped and made again with a known password in
    // each.
    admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user));
    admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'right-one' IN ROLE virando_staff").arg(user));
    for (const QString &password : GetParam().typed)
        logins.push_back({user, password});
    startAs(user);

    EXPECT_EQ(startup.isRunning(), GetParam().starts);
    // Giving the login up ends the run without a word more; a refused login is said in the next ask.
    EXPECT_TRUE(prompts.messages().empty());
    // Fatal on purpose: the loop below indexes asked up to this count and would run past the end
    // of a shorter list.
    ASSERT_EQ(int(asked.size()), GetParam().asks);
    const QString refused = QStringLiteral("Сервер базы данных не принял имя пользователя или пароль. Проверьте их и "
                                           "введите снова.");
    for (int i = 0; i < GetParam().asks; ++i) {
        EXPECT_EQ(asked[size_t(i)].server, QStringLiteral("этот компьютер"));
        EXPECT_EQ(asked[size_t(i)].refusal, i == 0 ? QString() : refused) << "ask " << i;
        EXPECT_EQ(asked[size_t(i)].user, user) << "the user of the connection string is filled in";
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, ServerLoginTest,
    ::testing::Values(LoginCase {"RightAtOnce", {"right-one"}, true, 1},
        LoginCase {"WrongThenRight", {"wrong", "right-one"}, true, 2}, LoginCase {"GivenUp", {}, false, 1},
        LoginCase {"WrongThenGivenUp", {"wrong"}, false, 2}),
    [](const ::testing::TestParamInfo<LoginCase> &info) { return std::string(info.param.name); });

TEST_F(ServerStartTest, AServerThatCannotBeReachedOrHasNoSuchDatabaseIsToldWithWhatToCheck)
{
    // A host that begins with a slash is a Unix socket directory for libpq. This one does not
    // exist, so the connection fails without any name lookup or network.
    startup.setServer(QStringLiteral("host=/nonexistent-virando-socket port=5999 dbname=virando"));
    start();
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(prompts.messages(),
        std::vector<Message> {warning(QStringLiteral("Не удалось соединиться с сервером базы данных этого "
                                                     "компьютера. Проверьте, что сервер работает и доступен с этого "
                                                     "рабочего места (имя сервера и порт в строке подключения, сеть), "
                                                     "и запустите программу снова."))});
    // Cleared so that the second comparison sees only the message of the second start, made on the
    // same startup object after the first one failed.
    prompts.clear();

    startup.setServer(conninfo + QStringLiteral(" dbname=no_such_base"));
    start();
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(prompts.messages(),
        std::vector<Message> {warning(QStringLiteral("На сервере этого компьютера нет базы данных no_such_base. "
                                                     "Проверьте имя базы данных (dbname) в строке подключения или "
                                                     "попросите администратора создать базу данных и таблицы "
                                                     "программы (virando --create-schema)."))});
}

} // namespace
} // namespace shelltest
