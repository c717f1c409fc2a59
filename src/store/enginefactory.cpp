// The one place that knows which engine the store runs on.
#include "store/datasession.h"
#include "store/sqlite/sqliteengine.h"

namespace store {

std::unique_ptr<Engine> openEngine(const Database &database, const QString &purpose)
{
    return std::make_unique<sqlite::SqliteEngine>(database.openConnection(purpose).connectionName());
}

Engine &Database::engine() const
{
    // The database's connection is made again when the opening tries again: the engine follows its name.
    const auto *kept = static_cast<const sqlite::SqliteEngine *>(m_engine.get());
    if (!kept || kept->connectionName() != m_connectionName)
        m_engine = std::make_unique<sqlite::SqliteEngine>(m_connectionName, false);
    return *m_engine;
}

QSqlDatabase DataSession::connection() const
{
    return static_cast<const sqlite::SqliteEngine &>(*m_engine).connection();
}

} // namespace store
