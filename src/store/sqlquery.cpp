// store::Query over the engine of the session or of the database.
#include "store/database.h"
#include "store/engine.h"
#include "store/datasession.h"
#include "store/query.h"

namespace store {

// Keeps the engine's StatementRun behind a type completed only here, so that both constructors
// hand the same thing to next() and value().
struct Query::Run
{
    std::unique_ptr<StatementRun> run;
};

Query::Query(const DataSession &session, const QString &statement, const QVariantList &params)
    : m_run(std::make_unique<Run>(Run {session.engine().run(statement, params)}))
{
}

Query::Query(const Database &database, const QString &statement, const QVariantList &params)
    : m_run(std::make_unique<Run>(Run {database.engine().run(statement, params)}))
{
}

// Defaulted here, where Run is complete: its owning pointer needs the whole type to delete it.
Query::~Query() = default;

bool Query::next()
{
    return m_run->run->next();
}

QVariant Query::value(int field) const
{
    return m_run->run->value(field);
}

// For `patients` this gives `patients.rowid`; the name goes in unquoted.
QString storedOrder(const QString &table)
{
    return table + QStringLiteral(".rowid");
}

qint64 tableVersion(const DataSession &session, const QString &table)
{
    return session.tableVersion(table);
}

} // namespace store
