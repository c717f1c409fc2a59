// The one place that knows which engine the store runs on: the SQLite file opened as a database.
#include "store/database.h"
#include "store/sqlite/sqlitestorage.h"

namespace store {

Database::Database(const QString &path, DatabaseOptions options)
    : m_path(path), m_options(std::move(options)), m_storage(std::make_unique<sqlite::SqliteStorage>(path, m_options))
{
    defineBookkeeping();
}

} // namespace store
