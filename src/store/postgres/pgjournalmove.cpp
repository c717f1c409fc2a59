#include "store/postgres/pgjournalmove.h"

#include "store/error.h"
#include "store/postgres/pgconnection.h"
#include "store/postgres/pgschema.h"
#include "store/postgres/pgstorage.h"
#include "store/serverdatabase.h"

namespace store::pg {

namespace {

// Two workstations moving at once would copy the same entries: one moves, the other finds it busy.
constexpr qlonglong MoverLock = 0x7669726e646a;

Rows rowsOf(Connection &db, const QString &sql, const QVariantList &params = {})
{
    Rows rows;
    if (const Status s = db.queryOnce(sql, params, &rows); !s)
        throw Error(s.result());
    return rows;
}

// -1: another session is moving; otherwise the number moved. The entries of one step are chosen oldest first and
// all of one year, removed from the journal and stored in the year's table in one statement: a failure of any of
// them leaves every one where it was. An entry the year holds already (identities are never given twice) is not
// stored again.
QString definition(const QString &schema)
{
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION store_journal_move(before text, steprows integer) RETURNS integer\n"
        "LANGUAGE plpgsql SECURITY DEFINER SET search_path = %1, pg_temp AS $move$\n"
        "DECLARE\n"
        "    oldest text;\n"
        "    yeartable text;\n"
        "    until text;\n"
        "    columns text;\n"
        "    missing record;\n"
        "    moved integer;\n"
        "BEGIN\n"
        "    IF NOT pg_try_advisory_xact_lock(%2) THEN\n"
        "        RETURN -1;\n"
        "    END IF;\n"
        "    SELECT at INTO oldest FROM store_journal WHERE at >= '1000-01-01 00:00:00' AND at < before\n"
        "        ORDER BY at LIMIT 1;\n"
        "    IF oldest IS NULL THEN\n"
        "        RETURN 0;\n"
        "    END IF;\n"
        "    yeartable := 'store_journal_' || substr(oldest, 1, 4);\n"
        "    until := least(before, lpad((substr(oldest, 1, 4)::integer + 1)::text, 4, '0') || '-01-01 00:00:00');\n"
        "    EXECUTE format('CREATE TABLE IF NOT EXISTS %I (LIKE store_journal INCLUDING CONSTRAINTS "
        "INCLUDING INDEXES)', yeartable);\n"
        "    FOR missing IN SELECT a.attname, format_type(a.atttypid, a.atttypmod) AS type FROM pg_attribute a\n"
        "        WHERE a.attrelid = 'store_journal'::regclass AND a.attnum > 0 AND NOT a.attisdropped\n"
        "        AND NOT EXISTS (SELECT 1 FROM pg_attribute y WHERE y.attrelid = to_regclass(yeartable)\n"
        "            AND y.attname = a.attname AND NOT y.attisdropped) LOOP\n"
        "        EXECUTE format('ALTER TABLE %I ADD COLUMN %I %s', yeartable, missing.attname, missing.type);\n"
        "    END LOOP;\n"
        "    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%3') THEN\n"
        "        EXECUTE format('GRANT SELECT ON %I TO %3', yeartable);\n"
        "    END IF;\n"
        "    SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) INTO columns FROM pg_attribute\n"
        "        WHERE attrelid = 'store_journal'::regclass AND attnum > 0 AND NOT attisdropped;\n"
        "    EXECUTE format('WITH gone AS (DELETE FROM store_journal WHERE %4 IN (SELECT %4 FROM store_journal '\n"
        "        'WHERE at >= ''1000-01-01 00:00:00'' AND at < $1 ORDER BY at, %4 LIMIT $2 FOR UPDATE SKIP LOCKED) '\n"
        "        'RETURNING *), stored AS (INSERT INTO %I (%s) SELECT %s FROM gone g WHERE NOT EXISTS '\n"
        "        '(SELECT 1 FROM %I y WHERE y.%4 = g.%4) RETURNING 1) SELECT count(*) FROM gone',\n"
        "        yeartable, columns, columns, yeartable) INTO moved USING until, steprows;\n"
        "    RETURN moved;\n"
        "END\n"
        "$move$")
        .arg(schema)
        .arg(MoverLock)
        .arg(QString::fromLatin1(StaffRole), identityColumn());
}

} // namespace

void defineJournalMove(Connection &db)
{
    const QString schema = rowsOf(db, QStringLiteral("SELECT current_schema()")).value(0, 0).toString();
    if (const Status s = db.command(definition(quotedAsIs(schema))); !s)
        throw Error(s.result());
}

Result PgStorage::moveJournal(const QString &before, int rows, int *moved)
{
    *moved = 0;
    if (!m_readOnlyReason.isEmpty())
        return Result::success();
    Connection &db = static_cast<PgEngine &>(engine()).connection();
    try {
        // A database whose schema predates the move gets the function from a login that may make it; for the
        // others the move waits for the administrator's --create-schema.
        const Rows known = rowsOf(db,
            QStringLiteral("SELECT CASE WHEN to_regprocedure(?) IS NULL THEN 0 ELSE 1 END, "
                           "CASE WHEN has_schema_privilege(current_schema(), 'CREATE') THEN 1 ELSE 0 END"),
            {QString::fromLatin1(JournalMoveFunction)});
        if (known.value(0, 0).toLongLong() == 0) {
            if (known.value(0, 1).toLongLong() == 0)
                return Result::success();
            defineJournalMove(db);
        }
        const Rows done = rowsOf(db, QStringLiteral("SELECT store_journal_move(?, ?)"), {before, rows});
        const int count = done.value(0, 0).toInt();
        if (count < 0)
            return Result::failure(RecordInUse, {}, QStringLiteral("store_journal_move"));
        *moved = count;
        return Result::success();
    } catch (const Error &e) {
        return Result::failure(e.number(), e.message(), e.statement());
    }
}

} // namespace store::pg
