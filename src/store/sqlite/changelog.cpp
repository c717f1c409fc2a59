// The change log of the database tables and its triggers.
#include "store/sqlite/changelog.h"

#include "store/sqlite/sql.h"

#include <QSqlQuery>

#include <algorithm>

namespace store::changelog {

namespace {

// For text placed inside a trigger's body, where SQLite takes no bound parameters. Inner quotes
// are doubled: o'k becomes 'o''k'. The text is copied first because replace() changes the string
// in place.
QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

void create(const QSqlDatabase &db, const QString &name, const QString &table);

} // namespace

bool installed(const QSqlDatabase &db, const QString &table)
{
    // The names must be spelled as create() makes them, lower case included, since the comparison
    // minds case.
    const QString name = table.toLower();
    QSqlQuery present = sql::exec(db,
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (?, ?, ?)"),
        {QStringLiteral("store_log_%1_insert").arg(name), QStringLiteral("store_log_%1_update").arg(name),
            QStringLiteral("store_log_%1_delete").arg(name)});
    // Fewer than three counts as not installed; install() then runs create(), whose IF NOT EXISTS
    // adds just the missing ones.
    return present.next() && present.value(0).toInt() == 3;
}

void install(const QSqlDatabase &db, const QString &table)
{
    const QString name = table.toLower();
    if (installed(db, table))
        return;
    // Made in one transaction: the file is written once, and a half-made log never exists.
    sql::exec(db, QStringLiteral("SAVEPOINT changelog_install"));
    try {
        create(db, name, table);
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow. Both
        // run on a plain query because sql::exec could throw and replace the error being passed
        // on.
        QSqlQuery q(db);
        q.exec(QStringLiteral("ROLLBACK TO changelog_install"));
        q.exec(QStringLiteral("RELEASE changelog_install"));
        throw;
    }
    sql::exec(db, QStringLiteral("RELEASE changelog_install"));
}

namespace {

// Opens no transaction itself: it relies on the savepoint its caller install() holds.
void create(const QSqlDatabase &db, const QString &name, const QString &table)
{
    // All logged tables share one sequence. Without AUTOINCREMENT SQLite gives the next entry the
    // largest seq plus one, so pruning must leave the newest entry, or numbers already seen would
    // be used again.
    sql::exec(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS store_changes (seq INTEGER PRIMARY KEY, tablename TEXT NOT NULL, "
                       "changed INTEGER NOT NULL)"));
    // Serves both the newest entry of one table and the range after a seen number.
    sql::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS store_changes_table ON store_changes (tablename, seq)"));
    // Names come from the table definitions, never from input.
    const QString target = sql::quoted(table);
    const QString log = QStringLiteral("INSERT INTO store_changes (tablename, changed) VALUES (%1, %2);");
    auto trigger = [&](const QString &event, const QString &body) {
        sql::exec(db,
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4 END")
                .arg(sql::quoted(QStringLiteral("store_log_%1_%2").arg(name, event.toLower())), event, target, body));
    };
    trigger(QStringLiteral("INSERT"), log.arg(literal(name), QStringLiteral("NEW.rowid")));
    trigger(QStringLiteral("DELETE"), log.arg(literal(name), QStringLiteral("OLD.rowid")));
    // A change that keeps the rowid logs it once. One that moves row 5 to 9 logs both 5 and 9, so
    // that a reader drops the old row and fetches the new one.
    trigger(QStringLiteral("UPDATE"),
        log.arg(literal(name), QStringLiteral("OLD.rowid"))
            + QStringLiteral(" INSERT INTO store_changes (tablename, changed) SELECT %1, NEW.rowid "
                             "WHERE NEW.rowid <> OLD.rowid;")
                  .arg(literal(name)));
}

} // namespace

// 0 when the log holds no entry for the table.
qint64 version(const QSqlDatabase &db, const QString &table)
{
    sql::KeptQuery q(
        db, QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM store_changes WHERE tablename = ?"), {table.toLower()});
    return q.next() ? q.value(0).toLongLong() : 0;
}

Changes since(const QSqlDatabase &db, const QString &table, qint64 seen)
{
    Changes out;
    out.version = seen;
    {
        // The oldest entry is taken over all tables, because the sequence is shared. With seen =
        // 10, an oldest entry of 11 means nothing is lost; at 12, entry 11 is gone and may have
        // been this table's. The answer is then incomplete, with no rowids and the current version
        // to go on from. An empty log gives null and passes.
        sql::KeptQuery first(db, QStringLiteral("SELECT MIN(seq) FROM store_changes"));
        // Entries after `seen` may have been pruned when the oldest one left is later than the next.
        if (first.next() && !first.value(0).isNull() && first.value(0).toLongLong() > seen + 1) {
            out.complete = false;
            out.version = version(db, table);
            return out;
        }
    }
    sql::KeptQuery q(db,
        QStringLiteral("SELECT seq, changed FROM store_changes WHERE tablename = ? AND seq > ? ORDER BY seq"),
        {table.toLower(), seen});
    while (q.next()) {
        out.version = std::max(out.version, q.value(0).toLongLong());
        out.rowids.append(q.value(1).toLongLong());
    }
    // unique() drops only neighbours that are equal, so the sort must come first: 5, 3, 5 becomes
    // 3, 5.
    std::sort(out.rowids.begin(), out.rowids.end());
    out.rowids.erase(std::unique(out.rowids.begin(), out.rowids.end()), out.rowids.end());
    return out;
}

State state(const QSqlDatabase &db, const QString &table)
{
    // One statement reads all three numbers, so they belong to the same moment of the log: the
    // table's newest entry, the oldest of all and the newest of all. They fill State by position.
    sql::KeptQuery q(db,
        QStringLiteral("SELECT COALESCE((SELECT MAX(seq) FROM store_changes WHERE tablename = ?), 0), "
                       "COALESCE((SELECT MIN(seq) FROM store_changes), 0), "
                       "COALESCE((SELECT MAX(seq) FROM store_changes), 0)"),
        {table.toLower()});
    State s;
    if (q.next())
        s = State {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()};
    return s;
}

void prune(const QSqlDatabase &db)
{
    // Entries leave from the oldest one, so the step is a range of the sequence: one seek, at most PruneStep rows.
    const sql::KeptQuery pruned(db,
        QStringLiteral("DELETE FROM store_changes WHERE seq < min((SELECT MIN(seq) FROM store_changes) + ?, "
                       "(SELECT MAX(seq) FROM store_changes) - ? + 1)"),
        {PruneStep, KeptAfterPrune});
}

void pruneAll(const QSqlDatabase &db)
{
    // Does in one statement, however many rows it takes, what prune() spreads over steps, and
    // keeps the last KeptEntries numbers.
    sql::exec(db, QStringLiteral("DELETE FROM store_changes WHERE seq <= (SELECT MAX(seq) FROM store_changes) - ?"),
        {KeptEntries});
}

} // namespace store::changelog
