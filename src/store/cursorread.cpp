// The reading side of a cursor: the whole table or a range of one of its indexes, rows fetched again by
// identity, and the check per table that reads again only what another commit changed.
#include "store/cursor.h"
#include "store/datasession.h"

#include <algorithm>

namespace store {

void Cursor::setStoredRange(std::optional<StoredRange> range)
{
    m_reader.useRange(std::move(range));
    loadAll();
}

int Cursor::rowOfId(RowId id) const
{
    // Rows read in storage order come first; rows kept or appended since follow them.
    const auto begin = m_rows.cbegin(), sortedEnd = m_rows.cbegin() + m_sorted;
    auto it = std::lower_bound(begin, sortedEnd, id, [](const Row &r, RowId key) { return r.id < key; });
    for (; it != sortedEnd && it->id == id; ++it) {
        if (!it->purged)
            return int(it - begin);
    }
    for (int i = m_sorted; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id && !m_rows.at(i).purged)
            return i;
    }
    return -1;
}

void Cursor::loadAll()
{
    // Rows with pending changes keep their buffer and the values they were read with.
    QHash<RowId, int> oldById;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id != 0 && !m_rows.at(i).purged)
            oldById.insert(m_rows.at(i).id, i);
    }
    // The pointer is kept by identity: the rows are swapped first, then the visible rows are listed
    // again, and only then is the change announced.
    const RowSet::Anchor keep = m_set.anchor();
    const quint64 ghostUid = keep.ghost;

    const TableReader::Seen seen = m_reader.seenNow();
    QVector<Row> rows;
    rows.reserve(m_rows.size() + 16);
    QVector<bool> kept(m_rows.size(), false);
    const QHash<QPair<RowId, int>, QString> unreadableBefore = std::exchange(m_unreadable, {});
    // A row kept with its pending changes keeps what was noted of it when it was read.
    const auto keepUnreadable = [&](RowId id) {
        if (unreadableBefore.isEmpty())
            return;
        for (int i = 0; i < fieldCount(); ++i) {
            const auto it = unreadableBefore.constFind({id, i});
            if (it != unreadableBefore.constEnd())
                m_unreadable.insert(it.key(), *it);
        }
    };
    const int n = fieldCount();
    const std::unique_ptr<StoredRows> stored = m_reader.readWhole();
    while (stored->next()) {
        const RowId id = stored->identity();
        const auto old = oldById.constFind(id);
        if (old != oldById.constEnd() && isPending(m_rows.at(*old))) {
            rows.append(m_rows.at(*old));
            kept[*old] = true;
            keepUnreadable(id);
            continue;
        }
        Row r;
        r.id = id;
        r.uid = old != oldById.constEnd() ? m_rows.at(*old).uid : m_nextUid++;
        r.values.reserve(n);
        for (int i = 0; i < n; ++i) {
            QString odd;
            r.values.append(stored->value(i, &odd));
            if (!odd.isEmpty())
                m_unreadable.insert({id, i}, odd);
        }
        r.read = r.values;
        rows.append(std::move(r));
        if (old != oldById.constEnd())
            kept[*old] = true;
    }
    const int sorted = int(rows.size());
    // Pending rows that another user removed meanwhile stay, so that their commit reports the conflict;
    // appended rows come last.
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        const bool pending = !r.purged && (r.id == 0 || isPending(r)) && !(r.id == 0 && r.state == RowState::Deleted);
        // A deleted row that is still current keeps its place for the next move.
        if (!kept.at(i) && (pending || (ghostUid != 0 && r.uid == ghostUid))) {
            rows.append(r);
            keepUnreadable(r.id);
        }
    }
    m_rows = std::move(rows);
    m_sorted = sorted;
    m_reader.readWholeAt(seen);
    relistPending();
    m_set.relist(keep, true);
    emit rowsReset();
}

void Cursor::loadChanged(const QVector<RowId> &ids)
{
    const RowSet::Anchor keep = m_set.anchor();
    QVector<Row> added;
    QVector<bool> gone;
    bool changed = false;
    for (RowId id : ids) {
        const int at = rowOfId(id);
        if (at >= 0 && isPending(m_rows.at(at)))
            continue; // its commit compares with what is stored then
        bool found = false;
        QHash<int, QString> unreadable;
        QVector<QVariant> values = m_reader.fetch(id, &found, &unreadable);
        found = found && m_reader.inRange(values); // a row that left the range goes as one deleted
        forgetUnreadable(id);
        if (found) {
            for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
                m_unreadable.insert({id, it.key()}, *it);
        }
        if (at >= 0) {
            Row &r = m_rows[at];
            if (found) {
                r.read = values;
                r.values = std::move(values);
                r.state = RowState::Unchanged;
                r.changed.clear();
            } else if (at != m_set.ghost()) {
                if (gone.isEmpty())
                    gone = QVector<bool>(m_rows.size(), false);
                gone[at] = true;
            }
            changed = true;
        } else if (found) {
            Row r;
            r.id = id;
            r.uid = m_nextUid++;
            r.read = values;
            r.values = std::move(values);
            added.append(std::move(r));
            changed = true;
        }
    }
    if (!changed)
        return;
    if (!gone.isEmpty() || !added.isEmpty()) {
        // Rows come and go in storage order; rows kept or appended since stay behind them.
        QVector<Row> rows;
        rows.reserve(m_rows.size() + added.size());
        auto next = added.begin();
        for (int i = 0; i < m_sorted; ++i) {
            for (; next != added.end() && next->id < m_rows.at(i).id; ++next)
                rows.append(std::move(*next));
            if (gone.isEmpty() || !gone.at(i))
                rows.append(std::move(m_rows[i]));
        }
        for (; next != added.end(); ++next)
            rows.append(std::move(*next));
        const int sorted = int(rows.size());
        for (int i = m_sorted; i < m_rows.size(); ++i) {
            if (gone.isEmpty() || !gone.at(i))
                rows.append(std::move(m_rows[i]));
        }
        m_rows = std::move(rows);
        m_sorted = sorted;
        relistPending();
        m_set.forgetGhost(); // found again by its identity
    }
    m_set.relist(keep, true);
    emit rowsReset();
}

void Cursor::checkStored(bool throttled)
{
    QVector<RowId> ids;
    switch (m_reader.check(throttled, m_rows.size(), &ids)) {
    case TableReader::Change::None:
        return;
    case TableReader::Change::Whole:
        return loadAll();
    case TableReader::Change::Rows:
        return loadChanged(ids);
    }
}

void Cursor::forgetUnreadable(RowId id)
{
    if (m_unreadable.isEmpty())
        return;
    for (int i = 0; i < fieldCount(); ++i)
        m_unreadable.remove({id, i});
}

void Cursor::refresh()
{
    checkStored(false);
    emit rowsReset();
}

} // namespace store
