// A work table from rows of values: a staging table filled by one bound statement a row.
#include "store/sqlite/sql.h"
#include "store/valuestable.h"

#include <QSqlError>
#include <QSqlQuery>

namespace store {

Cursor &valuesTable(
    DataSession &session, const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    // The rows go into a staging table one bound statement each, then become the work table in one query.
    const QSqlDatabase db = session.connection();
    const QString staging = sql::quoted(alias + QStringLiteral("_rows"));
    QStringList columns, names, marks;
    for (const FieldDef &f : fields) {
        columns << sql::quoted(f.name) + QLatin1Char(' ') + sql::columnType(f.type);
        names << sql::quoted(f.name);
        marks << QStringLiteral("?");
    }
    sql::exec(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(staging));
    sql::exec(db, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(staging, columns.join(QStringLiteral(", "))));
    QSqlQuery insert(db);
    const QString statement
        = QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(staging, marks.join(QStringLiteral(", ")));
    if (!insert.prepare(statement))
        throw Error(sql::resultOf(insert.lastError(), statement));
    for (const QVariantList &row : rows) {
        for (int i = 0; i < fields.size(); ++i)
            insert.bindValue(i, toStored(fields.at(i), row.value(i)));
        if (!insert.exec())
            throw Error(sql::resultOf(insert.lastError(), statement));
    }
    insert.finish();
    Cursor &out = session.query(alias,
        QStringLiteral("SELECT %1 FROM temp.%2 ORDER BY rowid").arg(names.join(QStringLiteral(", ")), staging), {},
        fields);
    sql::exec(db, QStringLiteral("DROP TABLE temp.%1").arg(staging));
    return out;
}

} // namespace store
