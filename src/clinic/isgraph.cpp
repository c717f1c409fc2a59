// The isgraph rule: the pairs whose key occurs among no timetable row's key.
#include "clinic/isgraph.h"

#include "clinic/tables.h"

namespace clinic {

bool computeIsgraph(store::DataSession &session)
{
    // Two rows have the same pair key exactly when their codes agree; an empty code keys like 0.
    const QString sql
        = QStringLiteral("SELECT count(*) AS missing FROM %1 AS ep WHERE NOT EXISTS (SELECT 1 FROM %2 AS g "
                         "WHERE ifnull(g.execcode, 0) = ifnull(ep.execcode, 0) "
                         "AND ifnull(g.proccode, 0) = ifnull(ep.proccode, 0))")
              .arg(table::executors_procedures, table::graphics);
    const QString alias = QStringLiteral("curisgraph");
    const QString previous = session.currentAlias();
    store::Cursor &result = session.query(alias, sql, {}, {store::FieldDef::integer(QStringLiteral("missing"))});
    result.goTop();
    const bool every = result.eof() || result.value(0).toLongLong() == 0;
    session.close(alias);
    if (!previous.isEmpty() && previous != alias && session.isOpen(previous))
        session.select(previous);
    return every;
}

} // namespace clinic
