// The SQLite engine: one Qt connection on the file, with the engine's own handle for the hot paths (reading
// a table, fetching a row, writing rows) through statements kept prepared.
#pragma once

#include "store/engine.h"

#include <QSqlDatabase>
#include <QString>

namespace store::sqlite {

class LateCheck;

class SqliteEngine final : public Engine
{
public:
    // Takes the named connection over: it is closed, with its kept statements, when the engine goes.
    // Without `owned` the connection stays open when the engine goes (the database's own connection).
    explicit SqliteEngine(QString connectionName, bool owned = true);
    ~SqliteEngine() override;
    SqliteEngine(const SqliteEngine &) = delete;
    SqliteEngine &operator=(const SqliteEngine &) = delete;

    // The check of the file after its opening, while it runs or once it found damage: the engine's writes give
    // the check way, and are refused once it found damage. Outlives the engine.
    void watchedBy(LateCheck *check) { m_check = check; }

    // The Qt connection, for the work tables and queries still run through Qt.
    QSqlDatabase connection() const;
    const QString &connectionName() const { return m_connectionName; }

    Result beginWrite() override;
    Result commit() override;
    Result rollback() override;
    Result savepoint(const QString &name) override;
    Result release(const QString &name) override;
    Result rollbackTo(const QString &name) override;

    qint64 foreignChanges() override;
    qint64 tableVersion(const QString &table) override;
    ChangesSince changesSince(const QString &table, qint64 seen) override;
    LogState logState(const QString &table) override;
    void pruneChanges() override;

    std::unique_ptr<TableStore> table(const TableDef &def, TableScope scope) override;
    void createWork(const QString &name, const QList<FieldDef> &fields) override;
    TableDef queryIntoWork(const QString &name, const QString &statement, const QVariantList &params,
        const QList<FieldDef> &columns) override;
    void dropWork(const QString &name) override;
    std::unique_ptr<StatementRun> run(const QString &statement, const QVariantList &params) override;

    Writer writer() override;
    qint64 takeCode(const QString &table) override;
    Result keepCode(const QString &table, qint64 next) override;
    qint64 nextCode(const QString &table) override;

private:
    Result run(const QString &statement);
    // Tells the check that the write transaction is over, once it is.
    void writeOver();

    QString m_connectionName;
    bool m_owned;
    LateCheck *m_check = nullptr;
    bool m_writing = false;
};

} // namespace store::sqlite
