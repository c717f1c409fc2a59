// The opened database on its storage: the catalog of tables and their tags. The SQLite file is opened in
// enginefactory.cpp, the one place that names an engine.
#include "store/database.h"

#include "store/changejournal.h"

namespace store {

Database::Database(std::unique_ptr<Storage> storage, const QString &location, DatabaseOptions options)
    : m_path(location), m_options(std::move(options)), m_storage(std::move(storage))
{
    defineBookkeeping();
}

void Database::defineBookkeeping()
{
    m_storage->defineTable(ChangeJournal::table());
}

Database::~Database() = default;

void Database::defineTable(const TableDef &table)
{
    m_storage->defineTable(table);
    m_tables.insert(table.name.toLower(), table);
}

void Database::defineTables(const QList<TableDef> &tables)
{
    m_storage->defineTables(tables);
    for (const TableDef &table : tables)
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
