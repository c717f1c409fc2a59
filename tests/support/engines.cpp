// The engines of the store's suite and the SQL of another program on each.
#include "support/engines.h"

namespace support {

namespace {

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
    QString refuseInsertions(const QString &table) const override
    {
        return QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(table);
    }
};

} // namespace

const std::vector<Engine> &storeEngines()
{
    static const std::vector<Engine> engines = {sqlite()};
    return engines;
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
    switch (engine.kind) {
    case Engine::Kind::Sqlite:
        return sqliteSql;
    }
    return sqliteSql;
}

} // namespace support
