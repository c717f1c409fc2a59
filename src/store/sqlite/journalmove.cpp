// The journal's old entries moved into the file of their year beside the database file: the year's file is
// attached to a connection of the move's own, and one transaction over both files copies a step of entries
// under their identities and removes them from the journal. The connection waits
// for another writer's lock a moment only, so that a step never keeps the window waiting; a busy file is for a later
// step.
#include "store/journalarchive.h"
#include "store/sqlite/sql.h"
#include "store/sqlite/sqliteengine.h"
#include "store/sqlite/sqlitestorage.h"

#include <QSet>

namespace store::sqlite {

namespace {

constexpr int MoverBusyWaitMs = 100;
const QString Year = QStringLiteral("journal_year");

QStringList columnsOf(const QSqlDatabase &db, const QString &schema)
{
    QStringList columns;
    QSqlQuery info = sql::exec(db, QStringLiteral("PRAGMA %1.table_info(store_journal)").arg(schema));
    while (info.next())
        columns << info.value(1).toString();
    return columns;
}

// The year's table as the journal is: made from it when missing, given the columns it has gained since.
void prepareYear(const QSqlDatabase &db)
{
    sql::exec(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1.store_journal AS SELECT * FROM main.store_journal WHERE 0")
            .arg(Year));
    const QStringList had = columnsOf(db, Year);
    for (const QString &column : columnsOf(db, QStringLiteral("main"))) {
        if (!had.contains(column, Qt::CaseInsensitive))
            sql::exec(db, QStringLiteral("ALTER TABLE %1.store_journal ADD COLUMN %2").arg(Year, sql::quoted(column)));
    }
    sql::exec(db,
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1.store_journal_row ON store_journal (tablename, record)")
            .arg(Year));
    sql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1.store_journal_at ON store_journal (at)").arg(Year));
}

} // namespace

QSqlDatabase SqliteStorage::journalConnection()
{
    if (!m_journalMover) {
        m_journalMover = connect(QStringLiteral("journal"));
        QSqlDatabase db = static_cast<SqliteEngine &>(*m_journalMover).connection();
        sql::exec(db, QStringLiteral("PRAGMA busy_timeout = %1").arg(MoverBusyWaitMs));
    }
    return static_cast<SqliteEngine &>(*m_journalMover).connection();
}

Result SqliteStorage::moveJournal(const QString &before, int rows, int *moved)
{
    *moved = 0;
    if (!readOnlyReason().isEmpty())
        return Result::success();
    QSqlDatabase db = journalConnection();
    Engine &engine = *m_journalMover;

    // The oldest entry names the year of the step; an entry without a readable time stays where it is.
    const QString floor = QStringLiteral("1000-01-01 00:00:00");
    QString year;
    {
        QSqlQuery oldest(db);
        if (Result r = sql::run(oldest,
                QStringLiteral("SELECT at FROM store_journal WHERE at >= ? AND at < ? ORDER BY at LIMIT 1"),
                {floor, before});
            !r)
            return r;
        if (!oldest.next())
            return Result::success();
        year = oldest.value(0).toString().left(4);
    }
    const QString nextYear = QStringLiteral("%1-01-01 00:00:00").arg(year.toInt() + 1, 4, 10, QLatin1Char('0'));
    const QString until = std::min(nextYear, before);

    QSqlQuery attach(db);
    if (Result r = sql::run(attach, QStringLiteral("ATTACH DATABASE ? AS %1").arg(Year),
            {journalarchive::yearFile(m_path, year.toInt())});
        !r)
        return r;
    auto detach = [&db] {
        QSqlQuery q(db);
        q.exec(QStringLiteral("DETACH DATABASE %1").arg(Year));
    };

    QSqlQuery safety(db);
    Result r = sql::run(safety, QStringLiteral("PRAGMA %1.synchronous = FULL").arg(Year));
    if (r)
        r = engine.beginWrite();
    if (!r) {
        detach();
        return r;
    }
    try {
        prepareYear(db);
        QStringList columns, same;
        for (const QString &column : columnsOf(db, QStringLiteral("main"))) {
            columns << sql::quoted(column);
            same << QStringLiteral("y.%1 IS m.%1").arg(sql::quoted(column));
        }
        const QString list = columns.join(QStringLiteral(", "));
        const QString chosen = QStringLiteral("SELECT rowid FROM main.store_journal WHERE at >= ? AND at < ? "
                                              "ORDER BY at, rowid LIMIT ?");
        // An entry the year holds already (the file put back from a copy taken before it moved) is not stored
        // twice; another entry under its identity (given again by the file) takes a new one there.
        QSqlQuery copy(db);
        r = sql::run(copy,
            QStringLiteral("INSERT INTO %1.store_journal (rowid, %2) SELECT CASE WHEN EXISTS (SELECT 1 FROM "
                           "%1.store_journal y WHERE y.rowid = m.rowid) THEN NULL ELSE m.rowid END, %2 "
                           "FROM main.store_journal m WHERE m.rowid IN (%3) AND NOT EXISTS (SELECT 1 FROM "
                           "%1.store_journal y WHERE y.rowid = m.rowid AND %4)")
                .arg(Year, list, chosen, same.join(QStringLiteral(" AND "))),
            {floor, until, rows});
        QSqlQuery remove(db);
        if (r)
            r = sql::run(remove, QStringLiteral("DELETE FROM main.store_journal WHERE rowid IN (%1)").arg(chosen),
                {floor, until, rows});
        const int removed = r ? remove.numRowsAffected() : 0;
        if (r)
            r = engine.commit();
        if (r)
            *moved = removed;
    } catch (const Error &e) {
        r = Result::failure(e.number(), e.message(), e.statement());
    }
    if (!r)
        engine.rollback();
    detach();
    return r;
}

} // namespace store::sqlite
