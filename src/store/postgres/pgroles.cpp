// The schema's group roles: the staff book and edit every table of the program, the administrators own the
// tables (so that they may widen them) and are staff too. Persons log in with roles of their own, made members
// of one group or the other by the server's administrator.
#include "store/postgres/pgconnection.h"
#include "store/postgres/pgengine.h"
#include "store/postgres/pgjournalmove.h"
#include "store/postgres/pgschema.h"
#include "store/postgres/pgstorage.h"
#include "store/serverdatabase.h"

namespace store {

namespace {

void run(pg::Connection &db, const QString &sql)
{
    if (const pg::Status s = db.command(sql); !s)
        throw Error(s.result());
}

QString quotedLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QStringList grantServerRoles(Database &database)
{
    auto *storage = dynamic_cast<pg::PgStorage *>(&database.storage());
    if (!storage)
        throw Error(GeneralFailure, QStringLiteral("Роли есть только у базы данных на сервере."));
    pg::Connection &db = static_cast<pg::PgEngine &>(storage->engine()).connection();
    const QString staff = QString::fromLatin1(StaffRole), admin = QString::fromLatin1(AdminRole);
    QStringList tables {QStringLiteral("store_changes"), QStringLiteral("store_counters")};
    for (const QString &table : database.tableNames())
        tables << pg::quotedName(table);

    QStringList done;
    pg::Rows existing;
    if (const pg::Status s
        = db.queryOnce(QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname IN (?, ?) ORDER BY rolname"),
            {admin, staff}, &existing);
        !s)
        throw Error(s.result());
    QStringList had;
    for (int i = 0; i < existing.count(); ++i)
        had << existing.value(i, 0).toString();

    if (const Result r = storage->engine().beginWrite(); !r)
        throw Error(r);
    try {
        for (const QString &role : {staff, admin}) {
            if (had.contains(role)) {
                done << QStringLiteral("Группа %1 уже есть.").arg(role);
                continue;
            }
            run(db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
            done << QStringLiteral("Группа %1 создана.").arg(role);
        }
        // Whoever makes the schema administers it: the tables given to the administrators stay reachable to him.
        run(db,
            QStringLiteral("DO $$ BEGIN "
                           "IF NOT pg_has_role(current_user, %1, 'MEMBER') THEN "
                           "EXECUTE format('GRANT %I TO %I', %1, current_user); END IF; "
                           "EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), %2); "
                           "END $$")
                .arg(quotedLiteral(admin), quotedLiteral(staff)));
        run(db, QStringLiteral("GRANT %1 TO %2").arg(staff, admin));
        run(db, QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(staff));
        run(db, QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(admin));
        for (const QString &table : tables) {
            run(db, QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(table, admin));
            run(db, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, staff));
        }
        // The journal of changes is only added to: no staff login changes or removes what it says.
        run(db, QStringLiteral("ALTER TABLE store_journal OWNER TO %1").arg(admin));
        run(db, QStringLiteral("GRANT SELECT, INSERT ON store_journal TO %1").arg(staff));
        run(db, QStringLiteral("ALTER FUNCTION store_log_change() OWNER TO %1").arg(admin));
        // Old entries leave the journal only through its move, which runs with the administrators' rights; the
        // years it made are read by the staff.
        pg::defineJournalMove(db);
        const QString move = QString::fromLatin1(pg::JournalMoveFunction);
        run(db, QStringLiteral("ALTER FUNCTION %1 OWNER TO %2").arg(move, admin));
        run(db, QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(move));
        run(db, QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(move, staff));
        run(db,
            QStringLiteral("DO $$ DECLARE t text; BEGIN "
                           "FOR t IN SELECT c.relname FROM pg_class c WHERE c.relkind = 'r' "
                           "AND c.relnamespace = current_schema()::regnamespace "
                           "AND c.relname ~ '^store_journal_[0-9]{4}$' LOOP "
                           "EXECUTE format('ALTER TABLE %I OWNER TO %I', t, %1); "
                           "EXECUTE format('GRANT SELECT ON %I TO %I', t, %2); "
                           "END LOOP; END $$")
                .arg(quotedLiteral(admin), quotedLiteral(staff)));
        run(db, QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(staff));
    } catch (...) {
        storage->engine().rollback();
        throw;
    }
    if (const Result r = storage->engine().commit(); !r)
        throw Error(r);
    done << QStringLiteral("Таблицы программы (%1) принадлежат группе %2; группа %3 может читать и изменять их.")
                .arg(tables.size())
                .arg(admin, staff);
    return done;
}

} // namespace store
