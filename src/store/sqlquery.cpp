// store::Query over the statements kept prepared per Qt connection.
#include "store/database.h"
#include "store/datasession.h"
#include "store/query.h"
#include "store/sql.h"

namespace store {

struct Query::Run
{
    Run(const QSqlDatabase &db, const QString &statement, const QVariantList &params) : query(db, statement, params) { }
    sql::KeptQuery query;
};

Query::Query(const DataSession &session, const QString &statement, const QVariantList &params)
    : m_run(std::make_unique<Run>(session.connection(), statement, params))
{
}

Query::Query(const Database &database, const QString &statement, const QVariantList &params)
    : m_run(std::make_unique<Run>(database.connection(), statement, params))
{
}

Query::~Query() = default;

bool Query::next()
{
    return m_run->query.next();
}

QVariant Query::value(int field) const
{
    return m_run->query.value(field);
}

} // namespace store
