// The database file, opened shared by several workstations, and its catalog of table definitions.
#pragma once

#include "store/schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace store {

struct DatabaseOptions
{
    // How long a lock held by another user is waited for before it counts as "in use".
    int busyTimeoutMs = 1500;
};

class Database
{
public:
    // Opens (creating when missing) the SQLite file with a rollback journal and synchronous=FULL.
    explicit Database(const QString &path, DatabaseOptions options = {});
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }
    const DatabaseOptions &options() const { return m_options; }

    // Creates the table when missing; adds fields that an older file lacks; creates missing indexes.
    // The definition joins the catalog that sessions use to type the table's values.
    void defineTable(const TableDef &table);
    const TableDef *table(const QString &name) const; // case-insensitive; nullptr when unknown
    QStringList tableNames() const;

    // Index tags of a table: every cursor opened on the table carries them.
    void defineTag(const QString &table, Tag tag);
    QList<Tag> tags(const QString &table) const;

    // A new connection on the file, configured like every other; each session has its own.
    QSqlDatabase openConnection(const QString &purpose) const;

    // A connection of the database's own, for catalog work and simple reads outside any session.
    QSqlDatabase connection() const;

private:
    QString m_path;
    DatabaseOptions m_options;
    QString m_connectionName;
    QHash<QString, TableDef> m_tables;
    QHash<QString, QList<Tag>> m_tags;
};

} // namespace store
