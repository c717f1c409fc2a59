// The administrator's commands on a server of the test's own: the schema made and made again, a clinic's file
// copied to the server and back with every row, identity and code counter kept, and a copy the server refuses
// stored nowhere, each refused row named.
#include "app/admincommands.h"
#include "clinic/tables.h"
#include "store/engine.h"
#include "store/postgres/pgconnection.h"
#include "store/serverdatabase.h"
#include "support/ninetables.h"
#include "support/pgserver.h"

#include <QFileInfo>

namespace {

using app::AdminCommand;

// Every row of every table: its identity and its values, as the engine reads them.
using Contents = QMap<QString, QList<QPair<store::RowId, QVariantList>>>;

// Reads the whole database into a value that two databases can be compared by. A table gets its
// entry only when its first row is appended, so an empty table is absent and a database without
// rows gives an empty map. The lists compare in order: two engines count as equal only if they
// also return the rows of a table in the same order.
Contents contentsOf(store::Database &db)
{
    Contents contents;
    for (const QString &name : db.tableNames()) {
        const store::TableDef &def = *db.table(name);
        std::unique_ptr<store::StoredRows> rows = db.engine().table(def, store::TableScope::Stored)->read(nullptr);
        while (rows->next()) {
            QVariantList values;
            for (int i = 0; i < def.fields.size(); ++i)
                values << rows->value(i, nullptr);
            contents[name].append({rows->identity(), values});
        }
    }
    return contents;
}

// Each test has two sides: the SQLite file that the base fixture opens as db, and a new database
// on the shared test server, reached through conninfo. The commands are run in-process, with their
// output caught in strings.
class AdminCommandTest : public support::NineTablesTest
{
protected:
    void SetUp() override
    {
        support::NineTablesTest::SetUp();
        support::PgServer &server = support::PgServer::shared();
        // A fatal failure here makes GoogleTest skip the test's body, so no test runs with an
        // empty conninfo.
        ASSERT_TRUE(server.running()) << server.failure().toStdString();
        QString why;
        database = server.freshDatabase(&why);
        ASSERT_FALSE(database.isEmpty()) << why.toStdString();
        conninfo = server.conninfo(database);
    }

    // Runs one command against this test's server database and returns its exit code. Both strings
    // are emptied first, so after a second call out and err hold only what that call wrote.
    int command(AdminCommand::Kind kind, const QString &file = {})
    {
        out.clear();
        err.clear();
        QTextStream outStream(&out), errStream(&err);
        const int code = app::runAdminCommand({kind, file}, dir.path(), conninfo, {}, outStream, errStream);
        outStream.flush();
        errStream.flush();
        return code;
    }

    // Opens a connection of its own, apart from the one a command uses, so it sees what the
    // command really stored. The program's tables have to be defined on it before contentsOf can
    // go through them. The caller owns the result.
    std::unique_ptr<store::Database> onServer()
    {
        store::ServerOpening opening;
        opening.conninfo = conninfo;
        auto db = store::openServerDatabase(opening);
        clinic::defineTables(*db);
        return db;
    }

    // A small clinic with a register code given and taken back (the counter stands above the highest code).
    void clinic()
    {
        // The tests count on these rows: one patient gives the "1" in the copy's report, and a
        // single executor lets an UPDATE without WHERE touch just one row. Another row of either
        // kind changes what they must expect.
        const int massage = procedure(QStringLiteral("Массаж"), 2, 1);
        const int bath = procedure(QStringLiteral("Ёлочная ванна"));
        const int exec = executor(QStringLiteral("Иванова"));
        pair(exec, massage);
        slot(exec, massage, QStringLiteral("09:00"), 30, QDate(2012, 1, 1));
        const int guest = patient(QStringLiteral("Петров П. П."));
        prescribe(guest, massage, 5);
        prescribe(guest, bath);
        doctor(QStringLiteral("Сидоров"));
        book(QDate(2012, 2, 2), QStringLiteral("09:00"), massage, exec, guest, 30, true);
        // Written as an upsert because the counter's row may or may not exist by now. With 40 far
        // above the codes in use, a copy that worked the counter out from the highest code would
        // be caught.
        run(QStringLiteral("INSERT INTO store_counters (tablename, next) VALUES ('procedures', 40) "
                           "ON CONFLICT (tablename) DO UPDATE SET next = 40"));
    }

    QString database, conninfo, out, err;
};

TEST_F(AdminCommandTest, CreateSchemaMakesTheTablesAndTheGroupsAndCanBeRunAgain)
{
    ASSERT_EQ(command(AdminCommand::Kind::CreateSchema), 0) << err.toStdString();
    // Only the start of the line is checked: PostgreSQL's roles belong to the whole server, so a
    // group may already be there from another test's database. The second run below can expect the
    // exact wording.
    EXPECT_TRUE(out.contains(QStringLiteral("Группа virando_staff "))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("Таблицы программы в базе данных %1 на сервере этого компьютера готовы к "
                                            "работе.\n")
                                 .arg(database)))
        << out.toStdString();
    ASSERT_EQ(command(AdminCommand::Kind::CreateSchema), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Группа virando_staff уже есть.\nГруппа virando_admin уже есть.\n")))
        << out.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

TEST_F(AdminCommandTest, WithoutAServerTheCommandSaysWhereToNameOne)
{
    QTextStream outStream(&out), errStream(&err);
    // Called directly because command() always passes a conninfo.
    EXPECT_EQ(app::runAdminCommand(
                  {AdminCommand::Kind::CreateSchema, {}}, dir.path(), std::nullopt, {}, outStream, errStream),
        2);
    errStream.flush();
    EXPECT_EQ(err,
        QStringLiteral("Команды администратора работают с сервером базы данных: назовите его в файле "
                       "data/server.conf или параметром --server.\n"));
}

TEST_F(AdminCommandTest, AFileCopiedToTheServerAndBackKeepsEveryRowIdentityAndCounter)
{
    clinic();
    // Contents and counter are taken while the file is still open here; it is then closed, and the
    // command opens it by its path.
    const Contents before = contentsOf(*db);
    const qint64 nextProcedure = db->engine().nextCode(QStringLiteral("procedures"));
    ASSERT_EQ(nextProcedure, 40);
    const QString file = path();
    db.close();

    // The database is fresh and CreateSchema has not been run, so the copy itself must see to the
    // tables.
    ASSERT_EQ(command(AdminCommand::Kind::CopyToServer, file), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  Таблица patients: перенесено строк — 1.\n"))) << out.toStdString();
    std::unique_ptr<store::Database> server = onServer();
    EXPECT_EQ(contentsOf(*server), before);
    EXPECT_EQ(server->engine().nextCode(QStringLiteral("procedures")), nextProcedure);
    // A row stored on the server after the copy takes an identity above the copied ones.
    const store::TableDef &doctors = *server->table(QStringLiteral("doctors"));
    std::unique_ptr<store::TableStore> table = server->engine().table(doctors, store::TableScope::Stored);
    store::RowId added = 0;
    ASSERT_TRUE(server->engine().beginWrite().ok());
    ASSERT_TRUE(table->insert({99, QStringLiteral("Новый")}, &added).ok());
    ASSERT_TRUE(server->engine().commit().ok());
    // Inserting rows with identities already set does not move a PostgreSQL sequence. Were it left
    // at its start, the first new doctor would be given an identity that a copied row may hold;
    // the copy has to move it past them.
    EXPECT_GT(added, before.value(QStringLiteral("doctors")).constLast().first);
    // The table store came from the server's engine, so it is let go before the database is closed
    // below.
    table.reset();
    const Contents onTheServer = contentsOf(*server);
    ASSERT_EQ(onTheServer.value(QStringLiteral("doctors")).size(), before.value(QStringLiteral("doctors")).size() + 1);
    server.reset();

    // The way back: the server's rows, the added one too, in a new file.
    const QString back = dir.filePath(QStringLiteral("back.db"));
    ASSERT_EQ(command(AdminCommand::Kind::CopyFromServer, back), 0) << err.toStdString();
    store::Database copy(back);
    clinic::defineTables(copy);
    EXPECT_EQ(contentsOf(copy), onTheServer);
    // Asking for the next code on the server must not have used it up: the copy back still gives
    // 40.
    EXPECT_EQ(copy.engine().nextCode(QStringLiteral("procedures")), nextProcedure);
}

TEST_F(AdminCommandTest, ValuesTheServerRefusesAreEachNamedAndNothingIsCopied)
{
    clinic();
    // Another program once wrote words into a number field; SQLite keeps them, the server's bigint does not.
    run(QStringLiteral("UPDATE procedures SET peoples = 'два' WHERE name = 'Массаж'"));
    run(QStringLiteral("UPDATE executors SET code = 'x7'"));
    // The row identities are read before the file is closed, since the messages name each refused
    // row by its identity.
    const QVariant massage = scalar(QStringLiteral("SELECT rowid FROM procedures WHERE name = 'Массаж'"));
    const QVariant executor = scalar(QStringLiteral("SELECT rowid FROM executors"));
    const QString file = path();
    db.close();

    EXPECT_EQ(command(AdminCommand::Kind::CopyToServer, file), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Не приняты:\n"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("  таблица executors, строка %1: ").arg(executor.toLongLong())))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("  таблица procedures, строка %1: ").arg(massage.toLongLong())))
        << err.toStdString();
    // Exactly two lines: the copy goes on past the first refusal into another table, and rows that
    // would have been accepted are not named.
    EXPECT_EQ(err.count(QStringLiteral("  таблица ")), 2) << err.toStdString();
    std::unique_ptr<store::Database> server = onServer();
    // contentsOf leaves out tables without rows, so a single stored row anywhere gives an entry
    // and fails here.
    for (const auto &rows : contentsOf(*server))
        EXPECT_TRUE(rows.isEmpty());
}

TEST_F(AdminCommandTest, ACopyIntoTablesThatHoldRowsIsRefusedAndAFileInTheWayIsKept)
{
    clinic();
    const QString file = path();
    db.close();
    ASSERT_EQ(command(AdminCommand::Kind::CopyToServer, file), 0) << err.toStdString();
    // The first copy filled the tables, so the same file is now refused with 1. Which table is
    // named first is left open.
    EXPECT_EQ(command(AdminCommand::Kind::CopyToServer, file), 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Таблица "))
        && err.contains(QStringLiteral(" не пуста: данные "
                                       "переносятся только в "
                                       "пустые таблицы. Ничего не "
                                       "перенесено.")))
        << err.toStdString();

    const QString inTheWay = dir.filePath(QStringLiteral("kept.db"));
    QFile held(inTheWay);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.write("not a database");
    held.close();
    // A file in the way gives 2, as a missing server does, while a refused copy to the server
    // gives 1. The bytes read back afterwards show the file was not opened for writing or
    // replaced.
    EXPECT_EQ(command(AdminCommand::Kind::CopyFromServer, inTheWay), 2);
    EXPECT_EQ(err,
        QStringLiteral("Файл %1 уже есть: копия с сервера записывается только в новый файл.\n")
            .arg(QDir::toNativeSeparators(inTheWay)));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_EQ(held.readAll(), QByteArray("not a database"));
}

} // namespace
