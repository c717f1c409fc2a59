// The engines of the store's suite and the SQL of another program on each.
#include "support/engines.h"

#include "store/postgres/pgschema.h"

namespace support {

namespace {

// Gives each test engine its identity and the few SQL texts in which SQLite and PostgreSQL differ.
// A test parameter carries an Engine, and sqlOf() turns its kind into one of two stateless text
// builders. The builders only compose strings from the table and expression they are given;
// running the SQL is the caller's part. The shared objects are function-local statics, made on
// first use and constant afterwards.
class SqliteSql : public EngineSql
{
public:
    QString storageOrder() const override { return QStringLiteral("rowid"); }
    QString joinedInStorageOrder(const QString &table, const QString &expression) const override
    {
        return QStringLiteral("SELECT group_concat(v, ',') FROM (SELECT %1 AS v FROM %2 ORDER BY rowid) AS stored")
            .arg(expression, table);
    }
    QString storedType(const QString &expression) const override
    {
        return QStringLiteral("typeof(%1)").arg(expression);
    }
    QString beginWriting() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString upperCase(const QString &expression) const override { return QStringLiteral("upper(%1)").arg(expression); }
    QString refuseInsertions(const QString &table) const override
    {
        return QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(table);
    }
};

class PostgresSql : public EngineSql
{
public:
    QString storageOrder() const override { return QStringLiteral("rowid"); }
    QString joinedInStorageOrder(const QString &table, const QString &expression) const override
    {
        // The inner query carries rowid out as o, since the outer aggregate can order only by
        // columns the subquery yields. string_agg has no form for numbers, hence the cast; it
        // skips NULLs, so 1, NULL, 3 gives "1,3".
        return QStringLiteral("SELECT string_agg(v::text, ',' ORDER BY o) FROM (SELECT %1 AS v, rowid AS o FROM %2) "
                              "AS stored")
            .arg(expression, table);
    }
    // The NULL test comes first because pg_typeof gives a NULL column its declared type: a NULL
    // bigint would otherwise read 'integer'.
    QString storedType(const QString &expression) const override
    {
        // Named as SQLite names its storage classes.
        return QStringLiteral("CASE WHEN (%1) IS NULL THEN 'null' WHEN pg_typeof(%1) IN ('bigint'::regtype, "
                              "'integer'::regtype, 'smallint'::regtype) THEN 'integer' WHEN pg_typeof(%1) IN "
                              "('double precision'::regtype, 'real'::regtype, 'numeric'::regtype) THEN 'real' ELSE "
                              "'text' END")
            .arg(expression);
    }
    QString beginWriting() const override
    {
        // The lock lasts until the transaction ends, so BEGIN must come first; alone, the SELECT
        // would give the lock up as soon as it finished.
        return QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(%1)").arg(store::pg::WritersLock);
    }
    QString upperCase(const QString &expression) const override
    {
        // Without the inner parentheses COLLATE would bind to the last operand of an expression
        // such as a || b.
        return QStringLiteral("upper((%1) COLLATE \"und-x-icu\")").arg(expression);
    }
    QString refuseInsertions(const QString &table) const override
    {
        // The function's name is fixed and it is created without OR REPLACE, so this text works
        // once per schema.
        return QStringLiteral("CREATE FUNCTION no_insert() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
                              "EXCEPTION 'refused'; END $$; CREATE TRIGGER no_insert BEFORE INSERT ON %1 FOR EACH ROW "
                              "EXECUTE FUNCTION no_insert()")
            .arg(table);
    }
};

} // namespace

const std::vector<Engine> &storeEngines()
{
    static const std::vector<Engine> engines = {sqlite(), postgres()};
    return engines;
}

const Engine &postgres()
{
    static const Engine engine {Engine::Kind::Postgres, "Postgres"};
    return engine;
}

const Engine &sqlite()
{
    static const Engine engine {Engine::Kind::Sqlite, "Sqlite"};
    return engine;
}

void PrintTo(const Engine &engine, std::ostream *os)
{
    *os << engine.name;
}

std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param.name;
}

const EngineSql &sqlOf(const Engine &engine)
{
    static const SqliteSql sqliteSql;
    static const PostgresSql postgresSql;
    switch (engine.kind) {
    case Engine::Kind::Sqlite:
        return sqliteSql;
    case Engine::Kind::Postgres:
        return postgresSql;
    }
    return sqliteSql;
}

} // namespace support
