// A work table filled from rows of values the program holds, for the grids that show them.
#pragma once

#include "store/datasession.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace store {

// A work table of the session filled from rows of values, one value a field, in their order, under `alias`;
// replaces an open one of that alias.
Cursor &valuesTable(
    DataSession &session, const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows);

} // namespace store
