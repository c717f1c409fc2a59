// Opening the program's database on a server: the login asked for when the server wants one, each way the
// opening can fail told in words the user can act on, and a schema older than the program refused rather than
// changed by a workstation that is not the administrator's.
#include "store/postgres/pgconnection.h"
#include "store/postgres/pgengine.h"
#include "store/postgres/pgschema.h"
#include "store/postgres/pgstorage.h"
#include "store/serverdatabase.h"

#include <QHash>

#include <libpq-fe.h>

namespace store {

namespace {

// The parameters of a connection string as libpq reads it, its defaults (the environment, the login name)
// filling what the string leaves out.
QHash<QString, QString> parameters(const QString &conninfo)
{
    // Later inserts replace earlier ones under the same keyword, so the defaults go in first and
    // the string's own values over them. The values are copied into QString, which lets both libpq
    // arrays be freed here.
    QHash<QString, QString> out;
    if (PQconninfoOption *defaults = PQconndefaults()) {
        for (PQconninfoOption *o = defaults; o->keyword; ++o) {
            if (o->val)
                out.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        }
        PQconninfoFree(defaults);
    }
    // A string libpq cannot parse gives a null array and an error text; the map then holds the
    // defaults alone and the caller still gets names to put in its messages. The error text is
    // libpq's allocation, and PQfreemem accepts null when there was none.
    char *error = nullptr;
    if (PQconninfoOption *given = PQconninfoParse(conninfo.toUtf8().constData(), &error)) {
        for (PQconninfoOption *o = given; o->keyword; ++o) {
            // An empty value in the string counts as not given, so "host= user=clerk" leaves a
            // host from the environment in place.
            if (o->val && *o->val)
                out.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        }
        PQconninfoFree(given);
    }
    PQfreemem(error);
    // libpq names the database after the user when nothing else does: "host=db user=clerk" with no
    // default database gives dbname clerk. This runs after both passes, since the user may come
    // from either.
    if (out.value(QStringLiteral("dbname")).isEmpty())
        out.insert(QStringLiteral("dbname"), out.value(QStringLiteral("user")));
    return out;
}

// The server in the middle of a sentence ("сервер db.clinic", "сервер этого компьютера").
QString serverInText(const QHash<QString, QString> &p)
{
    // The host name is preferred and hostaddr serves when there is no host entry. An empty host or
    // one starting with a slash means a Unix socket directory, which is this computer. The phrase
    // returned is in the genitive, and serverName compares against this same wording.
    const QString host = p.value(QStringLiteral("host"), p.value(QStringLiteral("hostaddr")));
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        return QStringLiteral("этого компьютера");
    return host;
}

// The error of a failed opening as the user is told it, the server's own text kept for the error log.
Error told(const Result &failure, const QHash<QString, QString> &p)
{
    // The tests run from the most specific text to the plain failure number, and the first match
    // decides. Their order matters: one failure can fit several, and a later, more general answer
    // would send the user to mend the wrong thing. They look for English wording; any other text
    // falls through to the numbers.
    const QString server = serverInText(p);
    const QString database = p.value(QStringLiteral("dbname"));
    const QString user = p.value(QStringLiteral("user"));
    // The server's own words are searched when there are any, otherwise the message. The same text
    // goes along as the detail of whichever error is made.
    const QString technical = failure.detail.isEmpty() ? failure.message : failure.detail;
    auto error
        = [&](int number, const QString &text) { return Error(number, text, failure.statement).withDetail(technical); };
    // Tested before the certificate texts below: here the server has no SSL at all, so advice
    // about a root certificate would not help.
    if (technical.contains(QLatin1String("does not support SSL")))
        return error(ServerRefused,
            QStringLiteral("Сервер базы данных %1 не поддерживает защищенное соединение (SSL), а строка подключения "
                           "его требует (sslmode). Попросите администратора включить SSL на сервере.")
                .arg(server));
    if (technical.contains(QLatin1String("certificate")) || technical.contains(QLatin1String("SSL error")))
        return error(ServerRefused,
            QStringLiteral("Не удалось проверить подлинность сервера базы данных %1 по его сертификату. Попросите "
                           "администратора дать вам корневой сертификат сервера (файл ~/.postgresql/root.crt) "
                           "или проверить сертификат сервера.")
                .arg(server));
    // Both parts are required, because "does not exist" is also said of a missing role, which is a
    // matter of the login and not of the database.
    if (technical.contains(QLatin1String("database \"")) && technical.contains(QLatin1String("does not exist")))
        return error(ServerRefused,
            QStringLiteral("На сервере %1 нет базы данных %2. Проверьте имя базы данных (dbname) в строке "
                           "подключения или попросите администратора создать базу данных и таблицы программы "
                           "(virando --create-schema).")
                .arg(server, database));
    if (technical.contains(QLatin1String("permission denied for database")))
        return error(ServerRefused,
            QStringLiteral("У пользователя %1 нет права подключаться к базе данных %2 на сервере %3. Попросите "
                           "администратора включить вас в группу %4.")
                .arg(user, database, server, QString::fromLatin1(StaffRole)));
    // Stands before the test for ServerLoginRefused, so that a refusal by the server's access
    // rules is told as such even if it carries that number; another password would not change it.
    if (technical.contains(QLatin1String("pg_hba.conf")) || technical.contains(QLatin1String("Peer authentication"))
        || technical.contains(QLatin1String("Ident authentication")))
        return error(ServerRefused,
            QStringLiteral("Сервер базы данных %1 не пускает пользователя %2 с этого рабочего места. Попросите "
                           "администратора разрешить подключение (файл pg_hba.conf сервера).")
                .arg(server, user));
    if (failure.number == ServerLoginRefused)
        return error(ServerLoginRefused,
            QStringLiteral("Сервер базы данных %1 не принял имя пользователя или пароль. Проверьте имя "
                           "пользователя в строке подключения и пароль в файле ~/.pgpass.")
                .arg(server));
    if (failure.number == ServerNotReached)
        return error(ServerNotReached,
            QStringLiteral("Не удалось соединиться с сервером базы данных %1. Проверьте, что сервер работает и "
                           "доступен с этого рабочего места (имя сервера и порт в строке подключения, сеть), и "
                           "запустите программу снова.")
                .arg(server));
    // The last resort, for whatever matched nothing above. A failure that came without a number
    // gets GeneralFailure, so the error thrown never carries NoError.
    return error(failure.number == NoError ? GeneralFailure : failure.number,
        QStringLiteral("Не удалось открыть базу данных %1 на сервере %2. Причина записана в журнал ошибок; "
                       "покажите его администратору.")
            .arg(database, server));
}

// A refusal that another user name or password may mend.
bool asksAnotherLogin(const pg::OpenFailure &failure)
{
    // A server waiting for a password settles it at once, before any text is looked at.
    if (failure.needsPassword)
        return true;
    const QString &text = failure.result.detail;
    // The same three texts as in told, and they must stay in step: here they stop the asking,
    // there they explain why. Without this the user would be asked again and again for a login
    // that the access rules refuse whatever is typed.
    if (text.contains(QLatin1String("pg_hba.conf")) || text.contains(QLatin1String("Peer authentication"))
        || text.contains(QLatin1String("Ident authentication")))
        return false;
    // A role the server does not know is worth another ask, since the user name can be corrected
    // as well as the password.
    return failure.result.number == ServerLoginRefused
        || (text.contains(QLatin1String("role \"")) && text.contains(QLatin1String("does not exist")));
}

// "15.4" of 150004, "9.6" of 90624.
QString versionText(int number)
{
    // From 10 on the number is major times 10000 plus minor: 150004 / 10000 is 15 and the
    // remainder 4. Before that it has three parts: 90624 gives 9, then 906 % 100 = 6, and the last
    // part, 24, is dropped.
    return number >= 100000 ? QStringLiteral("%1.%2").arg(number / 10000).arg(number % 10000)
                            : QStringLiteral("%1.%2").arg(number / 10000).arg(number / 100 % 100);
}

// Runs a query of one number and returns its first value. No row gives 0, so a test reads as not
// met; a query that fails throws instead, so a broken connection is not mistaken for a missing
// table.
int flag(pg::Connection &db, const QString &sql, const QVariantList &params)
{
    pg::Rows rows;
    if (const pg::Status s = db.queryOnce(sql, params, &rows); !s)
        throw Error(s.result());
    return rows.count() ? int(rows.value(0, 0).toLongLong()) : 0;
}

// The server's database as a workstation that is not the administrator's opens it: the tables are those the
// program needs, or the opening is refused with what to do; nothing is ever created or changed here.
class CheckedSchema final : public Storage
{
public:
    CheckedSchema(std::unique_ptr<pg::PgStorage> storage, QString server, QString database)
        : m_storage(std::move(storage)), m_server(std::move(server)), m_database(std::move(database))
    {
        // The members are already initialised here, so connection() may use m_storage. If the
        // check throws, the storage is destroyed with the half-built object.
        pg::Connection &db = connection();
        // The to_reg functions give NULL for a name that is not there, where a cast to regclass
        // would raise an error. All three objects must exist; with any of them missing the
        // database counts as having no tables of the program.
        const bool bookkept = flag(db,
            QStringLiteral("SELECT CASE WHEN to_regclass('store_changes') IS NOT NULL "
                           "AND to_regclass('store_counters') IS NOT NULL "
                           "AND to_regprocedure('store_log_change()') IS NOT NULL THEN 1 ELSE 0 END"),
            {});
        if (!bookkept)
            throw Error(ServerSchemaOutdated,
                QStringLiteral("В базе данных %1 на сервере %2 нет таблиц программы. Попросите администратора "
                               "создать их командой virando --create-schema.")
                    .arg(m_database, m_server),
                QStringLiteral("store_changes"));
    }

    QString readOnlyReason() const override { return m_storage->readOnlyReason(); }
    Engine &engine() override { return m_storage->engine(); }
    // Further engines come straight from the storage; the tables are checked over the connection
    // of its first engine only.
    std::unique_ptr<Engine> connect(const QString &purpose) override { return m_storage->connect(purpose); }

    // Compares the definition with the server's catalog and throws at the first difference;
    // returning means the table will do. The table itself is looked for first, since to_regclass
    // of a missing one is NULL and every later query would then blame a field or an index.
    void defineTable(const TableDef &table) override
    {
        pg::Connection &db = connection();
        const QString name = pg::quotedName(table.name);
        if (!flag(db, QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL THEN 0 ELSE 1 END"), {name}))
            outdated(QStringLiteral("нет таблицы %1").arg(table.name), table.name);
        for (const FieldDef &f : table.fields) {
            // The field name is compared as a value with attname, so it is lowered and not quoted,
            // unlike the table name, which to_regclass parses as an identifier. Dropped columns
            // keep a row in pg_attribute and must be left out. The type is not compared.
            if (!flag(db,
                    QStringLiteral("SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass(?) AND attname = ? "
                                   "AND NOT attisdropped"),
                    {name, f.name.toLower()}))
                outdated(QStringLiteral("в таблице %1 нет поля %2").arg(table.name, f.name), table.name);
        }
        for (const IndexDef &index : table.indexes) {
            // Either name satisfies the check: the index's own, or the same with "_repeated"
            // added. The suffix is joined before quoting so that it becomes part of the
            // identifier.
            if (!flag(db,
                    QStringLiteral("SELECT CASE WHEN to_regclass(?) IS NULL AND to_regclass(?) IS NULL THEN 0 ELSE 1 "
                                   "END"),
                    {pg::quotedName(index.name), pg::quotedName(index.name + QStringLiteral("_repeated"))}))
                outdated(QStringLiteral("у таблицы %1 нет индекса %2").arg(table.name, index.name), table.name);
        }
        if (table.logged
            && !flag(db,
                QStringLiteral(
                    "SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass(?) AND tgname = 'store_log'"),
                {name}))
            outdated(QStringLiteral("изменения таблицы %1 не попадают в журнал изменений").arg(table.name), table.name);
        // Asked last, because the catalog can be read without rights on the table: a missing field
        // is told as an old schema even to a login with no rights. Only SELECT is tested here.
        if (!flag(db,
                QStringLiteral("SELECT CASE WHEN has_table_privilege(to_regclass(?), 'SELECT') THEN 1 ELSE 0 END"),
                {name}))
            throw Error(ServerRefused,
                QStringLiteral("У пользователя %1 нет прав на таблицы программы в базе данных %2 на сервере %3. "
                               "Попросите администратора включить вас в группу %4.")
                    .arg(db.user(), m_database, m_server, QString::fromLatin1(StaffRole)),
                table.name);
    }

private:
    // The cast holds because a PgStorage runs on a PgEngine. The connection belongs to that
    // engine, so the reference lives no longer than m_storage.
    pg::Connection &connection() { return static_cast<pg::PgEngine &>(m_storage->engine()).connection(); }

    // Never returns, so the checks in defineTable need no return after calling it.
    [[noreturn]] void outdated(const QString &what, const QString &table) const
    {
        throw Error(ServerSchemaOutdated,
            QStringLiteral("Таблицы программы в базе данных %1 на сервере %2 созданы более старой версией программы "
                           "(%3). Попросите администратора обновить их командой virando --create-schema.")
                .arg(m_database, m_server, what),
            table);
    }

    std::unique_ptr<pg::PgStorage> m_storage;
    // In the form serverInText gives, since the messages put it in the middle of a sentence.
    QString m_server;
    QString m_database;
};

} // namespace

std::unique_ptr<Database> openServerDatabase(const ServerOpening &opening, DatabaseOptions options)
{
    // Used for the wording of messages and the name offered when asking; the connection itself is
    // made from the untouched string in login.
    QHash<QString, QString> p = parameters(opening.conninfo);
    const QString server = serverInText(p);
    pg::ServerLogin login;
    login.conninfo = opening.conninfo;
    login.makesSchema = opening.makeSchema;
    // Each turn tries to open with the login known so far. The first has no user or password of
    // its own, which leaves them to the string and libpq's defaults. The loop ends by returning a
    // database or by throwing.
    for (;;) {
        pg::OpenFailure failure;
        std::unique_ptr<pg::PgStorage> storage = pg::PgStorage::open(login, options, &failure);
        if (storage) {
            pg::Connection &db = static_cast<pg::PgEngine &>(storage->engine()).connection();
            const QString database = db.database();
            // Comes before CheckedSchema sends its catalog queries, so that an old server is
            // reported as too old and not as a failed query or missing tables.
            if (db.serverVersion() < OldestServerVersion)
                throw Error(ServerTooOld,
                    QStringLiteral("Сервер базы данных %1 работает на PostgreSQL %2, а программе нужен PostgreSQL %3 "
                                   "или новее. Попросите администратора обновить сервер.")
                        .arg(server, versionText(db.serverVersion()), versionText(OldestServerVersion)),
                    QStringLiteral("server_version"));
            const QString location = QStringLiteral("%1 на сервере %2").arg(database, server);
            std::unique_ptr<Storage> opened;
            // The administrator's opening keeps the storage itself, whose own defineTable then
            // handles the tables; every other opening gets the checking wrapper. The storage is
            // moved away here, so the database name was read before.
            if (opening.makeSchema)
                opened = std::move(storage);
            else
                opened = std::make_unique<CheckedSchema>(std::move(storage), server, database);
            // The options are given up only on this way out; the turns before it each pass them to
            // open unchanged.
            return std::make_unique<Database>(std::move(opened), location, std::move(options));
        }
        // After a user name was typed, both the error and the next ask must show that name and not
        // the one from the string.
        if (!login.user.isEmpty())
            p.insert(QStringLiteral("user"), login.user);
        // Without an askLogin callback the first failure is final.
        if (!opening.askLogin || !asksAnotherLogin(failure))
            throw told(failure.result, p);
        // The first ask of a password that nobody has given yet needs no reason; every later one says why.
        const bool firstAsk = login.password.isEmpty() && failure.needsPassword;
        const QString refusal = firstAsk
            ? QString()
            : QStringLiteral("Сервер базы данных не принял имя пользователя или пароль. Проверьте их и введите "
                             "снова.");
        // The user name goes in filled with the last one tried, and both values are read back
        // after the call for the next turn.
        QString user = p.value(QStringLiteral("user")), password;
        // A false answer means the user gave up: the error has its own number and an empty
        // message, so a caller can tell it from a failure.
        if (!opening.askLogin(serverName(opening.conninfo), refusal, user, password))
            throw Error(OpeningCancelled, {}, QStringLiteral("login"));
        login.user = user;
        login.password = password;
        password.fill(QLatin1Char(' '));
    }
}

QString serverName(const QString &conninfo)
{
    const QString inText = serverInText(parameters(conninfo));
    // Turns the genitive phrase into the nominative, for use on its own. The literal must equal
    // the one in serverInText, or the wrong case would be shown; a real host name passes
    // unchanged.
    return inText == QStringLiteral("этого компьютера") ? QStringLiteral("этот компьютер") : inText;
}

} // namespace store
