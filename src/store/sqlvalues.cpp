// A work table from rows of values: the session's work table, filled in memory in their order.
#include "store/valuestable.h"

namespace store {

Cursor &valuesTable(
    DataSession &session, const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    return session.createWorkTable(alias, fields, rows);
}

} // namespace store
