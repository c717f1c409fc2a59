// The one place that knows which engine the store runs on.
#include "store/datasession.h"
#include "store/sqlite/sqliteengine.h"

namespace store {

std::unique_ptr<Engine> openEngine(const Database &database, const QString &purpose)
{
    return std::make_unique<sqlite::SqliteEngine>(database.openConnection(purpose).connectionName());
}

QSqlDatabase DataSession::connection() const
{
    return static_cast<const sqlite::SqliteEngine &>(*m_engine).connection();
}

} // namespace store
