// The one place that knows which engine the store runs on: the SQLite file opened as a database, and the
// temporary ways to its Qt connections.
#include "store/datasession.h"
#include "store/sqlite/sqliteengine.h"
#include "store/sqlite/sqlitestorage.h"

namespace store {

Database::Database(const QString &path, DatabaseOptions options)
    : m_path(path), m_options(std::move(options)), m_storage(std::make_unique<sqlite::SqliteStorage>(path, m_options))
{
}

QSqlDatabase Database::openConnection(const QString &purpose) const
{
    const auto *file = dynamic_cast<const sqlite::SqliteStorage *>(m_storage.get());
    return file ? file->openConnection(purpose) : QSqlDatabase();
}

QSqlDatabase Database::connection() const
{
    const auto *file = dynamic_cast<const sqlite::SqliteStorage *>(m_storage.get());
    return file ? file->connection() : QSqlDatabase();
}

QSqlDatabase DataSession::connection() const
{
    const auto *own = dynamic_cast<const sqlite::SqliteEngine *>(m_engine.get());
    return own ? own->connection() : QSqlDatabase();
}

} // namespace store
