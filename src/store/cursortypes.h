// The plain types of a cursor's public face, shared with the rooms behind it (rowbuffer.h, rowset.h,
// tablereader.h); cursor.h gives them to every caller.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace store {

class RowView;
using RowPredicate = std::function<bool(const RowView &)>;

// Orders two key values: empty values first, then numbers, texts or dates by their natural order.
int compareKeys(const QVariant &a, const QVariant &b);

enum class Buffering
{
    None,
    OptimisticTable
};
enum class CursorKind
{
    DatabaseTable,
    WorkTable,
    QueryResult
};
enum class RowState
{
    Unchanged,
    Changed,
    Appended,
    Deleted
};

// A range of one of the table's indexes: the rows whose leading index fields equal `equal` and, when `from`
// or `to` is given, whose next index field lies from `from` (included) to `to` (excluded). Values are in
// the fields' own types; an empty value in `equal` matches no row.
struct StoredRange
{
    QString index;
    QVariantList equal;
    QVariant from;
    QVariant to;
};

// Whether a commit may replace what another workstation stored since the rows were read.
enum class Overwrite
{
    No,
    Yes
};

// Per field: 1 unchanged, 2 changed, 3 appended and unchanged since, 4 appended and changed since.
enum class FieldState
{
    Unchanged = 1,
    Changed = 2,
    AppendedUnchanged = 3,
    AppendedChanged = 4
};

} // namespace store
