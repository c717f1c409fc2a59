// A connection of SQLite's own on a database file, for what a tool beside the program writes in bulk there
// (thousands of rows in one transaction through prepared statements), as any other SQLite tool would. The
// program's own connections stay behind its store.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace store {
class Database;
} // namespace store

namespace sample {

class FileConnection
{
public:
    // On the database's file, waiting for a lock held elsewhere as long as the database does. Throws
    // store::Error when the file does not open.
    explicit FileConnection(const store::Database &db);
    ~FileConnection(); // closes the connection; a transaction left open is rolled back
    FileConnection(const FileConnection &) = delete;
    FileConnection &operator=(const FileConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

} // namespace sample
