// The tables of the file made as they are defined, an older file's in one transaction.
#include "store/sqlite/widening.h"

#include "store/error.h"
#include "store/sqlite/changelog.h"
#include "store/sqlite/sql.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <sqlite3.h>

namespace store::sqlite::widening {

namespace {

QString columnSql(const FieldDef &f)
{
    QString s = sql::quoted(f.name) + QLatin1Char(' ') + sql::columnType(f.type);
    if (f.notNull)
        s += QStringLiteral(" NOT NULL");
    if (!f.check.isEmpty())
        s += QStringLiteral(" CONSTRAINT %1 CHECK (%2)").arg(sql::quoted(QStringLiteral("fr_") + f.name), f.check);
    return s;
}

// Stands in for a unique index that an older file's repeated values keep from being made.
QString repeatedName(const IndexDef &index)
{
    return index.name + QStringLiteral("_repeated");
}

void createIndex(const QSqlDatabase &db, const QString &table, const IndexDef &index)
{
    QStringList cols;
    for (const QString &c : index.fields)
        cols << sql::quoted(c);
    const QString statement = QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)");
    const QString columns = cols.join(QStringLiteral(", "));
    const QString plain = repeatedName(index);
    QSqlQuery query(db);
    const Result made = sql::run(query,
        statement.arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), sql::quoted(index.name), sql::quoted(table),
            columns));
    query.finish();
    if (made) {
        if (index.unique)
            sql::exec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(sql::quoted(plain)));
        return;
    }
    if (!index.unique || (made.number != PrimaryKeyNotUnique && made.number != UniqueIndexViolated))
        throw Error(made);
    // Rows stored before the index was defined repeat a value: the file keeps working, its look-ups indexed,
    // and the unique index is tried again at every start until the repeats are gone. The failed statement
    // alone is undone; the transaction goes on.
    sql::exec(db, statement.arg(QString(), sql::quoted(plain), sql::quoted(table), columns));
}

void createTable(const QSqlDatabase &db, const TableDef &table)
{
    QStringList columns;
    for (const FieldDef &f : table.fields)
        columns << columnSql(f);
    for (int i = 0; i < table.recordChecks.size(); ++i)
        columns << QStringLiteral("CONSTRAINT %1 CHECK (%2)")
                       .arg(sql::quoted(QStringLiteral("rr_%1").arg(i + 1)), table.recordChecks.at(i));
    sql::exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(sql::quoted(table.name), columns.join(", ")));
    for (const IndexDef &index : table.indexes)
        createIndex(db, table.name, index);
    if (table.logged)
        changelog::install(db, table.name);
}

// The sorter's helper threads and its runs in temporary files while large tables are sorted: an index of
// millions of rows is made several times faster than on one thread in memory. Set outside any transaction (the
// temporary storage can only change there, and changing it drops the connection's temporary tables: it is
// left alone while the connection has any); put back as it was.
class QuickSorts
{
public:
    QuickSorts(const QSqlDatabase &db, bool wanted) : m_db(db)
    {
        if (!wanted)
            return;
        m_threads = pragma(QStringLiteral("threads"));
        const int helpers = std::clamp(QThread::idealThreadCount() - 1, 0, 4);
        sql::exec(m_db, QStringLiteral("PRAGMA threads=%1").arg(helpers));
        QSqlQuery temporary = sql::exec(m_db, QStringLiteral("SELECT count(*) FROM temp.sqlite_schema"));
        const bool noTemporary = temporary.next() && temporary.value(0).toInt() == 0;
        temporary.finish();
        if (noTemporary) {
            m_tempStore = pragma(QStringLiteral("temp_store"));
            sql::exec(m_db, QStringLiteral("PRAGMA temp_store=FILE"));
        }
    }
    ~QuickSorts()
    {
        QSqlQuery q(m_db);
        if (m_tempStore >= 0)
            q.exec(QStringLiteral("PRAGMA temp_store=%1").arg(m_tempStore));
        if (m_threads >= 0)
            q.exec(QStringLiteral("PRAGMA threads=%1").arg(m_threads));
    }
    QuickSorts(const QuickSorts &) = delete;
    QuickSorts &operator=(const QuickSorts &) = delete;

private:
    int pragma(const QString &name) const
    {
        QSqlQuery q = sql::exec(m_db, QStringLiteral("PRAGMA %1").arg(name));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QSqlDatabase m_db;
    int m_threads = -1;
    int m_tempStore = -1;
};

// Tells now and then, from inside the engine, that a long step goes on.
class GoingOn
{
public:
    GoingOn(::sqlite3 *handle, const Telling &telling) : m_handle(handle), m_telling(telling)
    {
        if (!m_handle || !m_telling.goesOn)
            return;
        m_since.start();
        sqlite3_progress_handler(m_handle, 1000, &GoingOn::onProgress, this);
    }
    ~GoingOn()
    {
        if (m_handle && m_telling.goesOn)
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
    }
    GoingOn(const GoingOn &) = delete;
    GoingOn &operator=(const GoingOn &) = delete;

private:
    static int onProgress(void *self)
    {
        auto *on = static_cast<GoingOn *>(self);
        if (on->m_since.elapsed() < on->m_telling.everyMs)
            return 0;
        try {
            on->m_telling.goesOn();
        } catch (...) {
            // Nothing of the window's may unwind through the engine; the step goes on.
        }
        on->m_since.restart();
        return 0;
    }
    ::sqlite3 *m_handle;
    const Telling &m_telling;
    QElapsedTimer m_since;
};

QList<Step> planAll(const QSqlDatabase &db, const QList<TableDef> &tables)
{
    QList<Step> steps;
    for (const TableDef &table : tables)
        steps << plan(db, table);
    return steps;
}

} // namespace

QList<Step> plan(const QSqlDatabase &db, const TableDef &table)
{
    QSet<QString> existing;
    {
        QSqlQuery info = sql::exec(db, QStringLiteral("PRAGMA table_info(%1)").arg(sql::quoted(table.name)));
        while (info.next())
            existing.insert(info.value(1).toString().toLower());
    }
    if (existing.isEmpty())
        return {Step {{}, false, [table](const QSqlDatabase &on) { createTable(on, table); }}};

    // A file made by an older build: its rows are kept, what it lacks is added.
    QList<Step> steps;
    for (const FieldDef &f : table.fields) {
        if (existing.contains(f.name.toLower()))
            continue;
        FieldDef added = f;
        added.notNull = false;
        steps << Step {QStringLiteral("добавление поля %1 в таблицу %2").arg(f.name, table.name), false,
            [name = table.name, added](const QSqlDatabase &on) {
                sql::exec(on, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(sql::quoted(name), columnSql(added)));
            }};
    }
    QSet<QString> indexes;
    {
        QSqlQuery made = sql::exec(db,
            QStringLiteral("SELECT lower(name) FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?"),
            {table.name});
        while (made.next())
            indexes.insert(made.value(0).toString());
    }
    for (const IndexDef &index : table.indexes) {
        if (!indexes.contains(index.name.toLower())) {
            steps << Step {QStringLiteral("создание индекса %1 таблицы %2").arg(index.name, table.name), true,
                [name = table.name, index](const QSqlDatabase &on) { createIndex(on, name, index); }};
        } else if (index.unique && indexes.contains(repeatedName(index).toLower())) {
            steps << Step {{}, false, [plain = repeatedName(index)](const QSqlDatabase &on) {
                               sql::exec(on, QStringLiteral("DROP INDEX IF EXISTS %1").arg(sql::quoted(plain)));
                           }};
        }
    }
    if (table.logged && !changelog::installed(db, table.name))
        steps << Step {QStringLiteral("журнал изменений таблицы %1").arg(table.name), false,
            [name = table.name](const QSqlDatabase &on) { changelog::install(on, name); }};
    return steps;
}

void run(const QSqlDatabase &db, const QList<TableDef> &tables, const Telling &telling)
{
    QList<Step> steps = planAll(db, tables);
    if (steps.isEmpty())
        return;
    ::sqlite3 *handle = sql::handleOf(db);
    const bool alone = !handle || sqlite3_get_autocommit(handle);
    const bool sorts = std::any_of(steps.cbegin(), steps.cend(), [](const Step &s) { return s.sorts; });
    const QuickSorts quick(db, telling.quickSorts && sorts && alone);
    sql::exec(db, alone ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT store_widening"));
    try {
        steps = planAll(db, tables);
        const GoingOn goingOn(handle, telling);
        for (const Step &step : std::as_const(steps)) {
            if (!step.told.isEmpty() && telling.step)
                telling.step(step.told);
            step.run(db);
        }
        sql::exec(db, alone ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE store_widening"));
    } catch (...) {
        QSqlQuery undo(db);
        if (!alone) {
            undo.exec(QStringLiteral("ROLLBACK TO store_widening"));
            undo.exec(QStringLiteral("RELEASE store_widening"));
        } else if (handle && !sqlite3_get_autocommit(handle)) {
            undo.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

} // namespace store::sqlite::widening
