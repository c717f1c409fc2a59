// The SQLite engine: one Qt connection on the file, with the engine's own handle for the hot paths (reading
// a table, fetching a row, writing rows) through statements kept prepared.
#pragma once

#include "store/engine.h"

#include <QSqlDatabase>
#include <QString>

namespace store::sqlite {

class SqliteEngine final : public Engine
{
public:
    // Takes the named connection over: it is closed, with its kept statements, when the engine goes.
    explicit SqliteEngine(QString connectionName);
    ~SqliteEngine() override;
    SqliteEngine(const SqliteEngine &) = delete;
    SqliteEngine &operator=(const SqliteEngine &) = delete;

    // The Qt connection, for the work tables and queries still run through Qt.
    QSqlDatabase connection() const;

    Result beginWrite() override;
    Result commit() override;
    Result rollback() override;
    Result savepoint(const QString &name) override;
    Result release(const QString &name) override;
    Result rollbackTo(const QString &name) override;

    qint64 foreignChanges() override;
    qint64 tableVersion(const QString &table) override;
    ChangesSince changesSince(const QString &table, qint64 seen) override;
    void pruneChanges() override;

    std::unique_ptr<TableStore> table(const TableDef &def, TableScope scope) override;

    qint64 takeCode(const QString &table) override;
    Result keepCode(const QString &table, qint64 next) override;

private:
    Result run(const QString &statement);

    QString m_connectionName;
};

} // namespace store::sqlite
