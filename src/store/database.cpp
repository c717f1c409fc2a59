// The shared database file: connections configured alike, the catalog of tables and their tags.
#include "store/database.h"

#include "store/error.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace store {

namespace {
QAtomicInt connectionCounter;
}

Database::Database(const QString &path, DatabaseOptions options) : m_path(path), m_options(options)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = openConnection(QStringLiteral("db"));
    m_connectionName = db.connectionName();
    // The store's own bookkeeping: one counter per register table.
    sql::exec(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS store_counters (tablename TEXT PRIMARY KEY, "
                       "next INTEGER NOT NULL)"));
}

Database::~Database()
{
    sql::closeConnection(m_connectionName);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase Database::openConnection(const QString &purpose) const
{
    const QString name = QStringLiteral("virando-%1-%2").arg(purpose).arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_options.busyTimeoutMs));
    if (!db.open())
        throw Error(GeneralFailure, db.lastError().text(), QStringLiteral("open ") + m_path);
    sql::configure(db);
    return db;
}

void Database::defineTable(const TableDef &table)
{
    QSqlDatabase db = connection();
    QSet<QString> existing;
    {
        QSqlQuery info = sql::exec(db, QStringLiteral("PRAGMA table_info(%1)").arg(sql::quoted(table.name)));
        while (info.next())
            existing.insert(info.value(1).toString().toLower());
    }
    auto columnSql = [](const FieldDef &f) {
        QString s = sql::quoted(f.name) + QLatin1Char(' ') + sql::columnType(f.type);
        if (f.notNull)
            s += QStringLiteral(" NOT NULL");
        if (!f.check.isEmpty())
            s += QStringLiteral(" CONSTRAINT %1 CHECK (%2)").arg(sql::quoted(QStringLiteral("fr_") + f.name), f.check);
        return s;
    };
    if (existing.isEmpty()) {
        QStringList columns;
        for (const FieldDef &f : table.fields)
            columns << columnSql(f);
        for (int i = 0; i < table.recordChecks.size(); ++i)
            columns << QStringLiteral("CONSTRAINT %1 CHECK (%2)")
                           .arg(sql::quoted(QStringLiteral("rr_%1").arg(i + 1)), table.recordChecks.at(i));
        sql::exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::quoted(table.name), columns.join(", ")));
    } else {
        // A file made by an older build: keep its rows, add what it lacks.
        for (const FieldDef &f : table.fields) {
            if (existing.contains(f.name.toLower()))
                continue;
            FieldDef added = f;
            added.notNull = false;
            sql::exec(
                db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(sql::quoted(table.name), columnSql(added)));
        }
    }
    for (const IndexDef &index : table.indexes) {
        QStringList cols;
        for (const QString &c : index.fields)
            cols << sql::quoted(c);
        sql::exec(db,
            QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), sql::quoted(index.name),
                    sql::quoted(table.name), cols.join(", ")));
    }
    m_tables.insert(table.name.toLower(), table);
}

const TableDef *Database::table(const QString &name) const
{
    auto it = m_tables.constFind(name.toLower());
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

QStringList Database::tableNames() const
{
    QStringList names;
    for (const TableDef &t : m_tables)
        names << t.name;
    names.sort();
    return names;
}

void Database::defineTag(const QString &table, Tag tag)
{
    QList<Tag> &tags = m_tags[table.toLower()];
    for (Tag &t : tags) {
        if (t.name.compare(tag.name, Qt::CaseInsensitive) == 0) {
            t = std::move(tag); // an existing tag of the same name is replaced
            return;
        }
    }
    tags.append(std::move(tag));
}

QList<Tag> Database::tags(const QString &table) const
{
    return m_tags.value(table.toLower());
}

} // namespace store
