// The row buffer of a cursor: every row read or appended, with its values as read and as buffered.
#pragma once

#include "store/cursortypes.h"
#include "store/engine.h"

#include <QVector>

namespace store {

struct BufferedRow
{
    RowId id = 0; // 0: appended, not stored yet
    quint64 uid = 0; // identity within the cursor, kept across re-reads
    RowState state = RowState::Unchanged;
    bool purged = false; // a deletion that has been committed: the row takes part in nothing
    QVector<QVariant> read; // values as read, or as this session committed them last
    QVector<QVariant> values; // buffered values
    QVector<bool> changed; // fields set since read or append
};

// The row of an identity within the cursor; -1 when none.
inline int rowOfUid(const QVector<BufferedRow> &rows, quint64 uid)
{
    if (uid == 0)
        return -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).uid == uid)
            return i;
    }
    return -1;
}

} // namespace store
