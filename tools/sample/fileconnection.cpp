// A connection of SQLite's own on a database file, for a tool's bulk writes.
#include "sample/fileconnection.h"

#include "store/database.h"
#include "store/error.h"

#include <QAtomicInt>
#include <QSqlError>

namespace sample {

namespace {

// Numbers from 0 keep the names apart (sample-tool-0, sample-tool-1): Qt replaces a connection
// when its name is added again.
QAtomicInt connectionCounter;

} // namespace

FileConnection::FileConnection(const store::Database &db)
    : m_name(QStringLiteral("sample-tool-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    c.setDatabaseName(db.path());
    c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(db.options().busyTimeoutMs));
    if (!c.open()) {
        const QString why = c.lastError().text();
        // The destructor does not run after a throw here, so the name is removed now, once this
        // handle has let go of it.
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw store::Error(store::GeneralFailure, why, QStringLiteral("open ") + db.path());
    }
}

FileConnection::~FileConnection()
{
    // Queries and copies from db() must be gone before this.
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace sample
