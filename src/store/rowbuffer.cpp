/*
 * Holds a cursor's rows in memory, tracks what was edited, appended or deleted in them, and merges
 * that with what the reader delivers from storage. The row list has two parts: the first m_sorted
 * rows stand in ascending id order and can be searched by halves, while the rows behind them are
 * scanned one by one. Edits, appends and deletions put row indexes into m_pending, which the
 * reverts and the look for the next modified row then walk. Both ways of reading again may move
 * rows, after which that set is rebuilt and only a row's uid still finds it.
 */
#include "store/rowbuffer.h"

#include "store/tablereader.h"

#include <algorithm>

namespace store {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    return compareKeys(a, b) == 0;
}

} // namespace

// ---- the rows ------------------------------------------------------------------------------------------

int RowBuffer::rowOfId(RowId id) const
{
    // Rows read in storage order come first; rows kept or appended since follow them.
    const auto begin = m_rows.cbegin(), sortedEnd = m_rows.cbegin() + m_sorted;
    auto it = std::lower_bound(begin, sortedEnd, id, [](const BufferedRow &r, RowId key) { return r.id < key; });
    // A purged row keeps its id, and when that id is read again the live row is placed behind the
    // purged one. So the search steps over purged matches instead of stopping at the first.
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

int RowBuffer::rowOfRecNo(int recNo) const
{
    const int row = recNo - 1;
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).purged)
        return -1;
    return row;
}

QString RowBuffer::unreadable(int row, int field) const
{
    // Appended rows all share id 0, so a note keyed by id could not be told apart between them.
    if (m_unreadable.isEmpty() || m_rows.at(row).id == 0)
        return {};
    const BufferedRow &r = m_rows.at(row);
    // The flags stay an empty vector until the first write, hence the size test before the lookup.
    if (field < r.changed.size() && r.changed.at(field))
        return {};
    return m_unreadable.value({r.id, field});
}

void RowBuffer::forgetUnreadable(RowId id)
{
    if (m_unreadable.isEmpty())
        return;
    for (int i = 0; i < fieldCount(); ++i)
        m_unreadable.remove({id, i});
}

// ---- pending changes -----------------------------------------------------------------------------------

bool RowBuffer::isPending(const BufferedRow &r)
{
    if (r.purged || r.state == RowState::Unchanged)
        return false;
    return !(r.state == RowState::Deleted && r.id == 0); // an append deleted again: nothing to write
}

int RowBuffer::nextModified(int afterRecNo) const
{
    // The set holds indexes from 0 while record numbers start at 1, so the number passed in is
    // already the index of the following row. After record 3 the search starts at index 3 and, if
    // that row is pending, returns 4.
    for (auto it = m_pending.lower_bound(std::max(0, afterRecNo)); it != m_pending.end(); ++it) {
        // The set may hold rows with nothing left to write, such as one deleted and then
        // undeleted, so each is tested again.
        if (*it < m_rows.size() && isPending(m_rows.at(*it)))
            return *it + 1;
    }
    return 0;
}

void RowBuffer::relistPending()
{
    m_pending.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const BufferedRow &r = m_rows.at(i);
        // This is wider than isPending(): an append deleted again is listed too, so that
        // revertAll() still reaches it and purges it.
        if (!r.purged && r.state != RowState::Unchanged)
            m_pending.insert(m_pending.end(), i);
    }
}

// ---- edits ---------------------------------------------------------------------------------------------

bool RowBuffer::write(int row, int field, const QVariant &value)
{
    const QVariant normalized = normalizeValue(m_def.fields.at(field), value);
    BufferedRow &r = m_rows[row];
    // The null flags are compared as well, so going from null to a value or back counts as a
    // change whatever the key comparison says of the two.
    if (sameValue(r.values.at(field), normalized) && r.values.at(field).isNull() == normalized.isNull())
        return false;
    r.values[field] = normalized;
    if (r.changed.size() != fieldCount())
        r.changed = QVector<bool>(fieldCount(), false);
    r.changed[field] = true;
    // Only an unchanged row moves to Changed; an appended row must stay Appended, since it has no
    // stored row to update.
    if (r.state == RowState::Unchanged)
        r.state = RowState::Changed;
    m_pending.insert(row);
    return true;
}

BufferedRow RowBuffer::blankRow()
{
    BufferedRow r;
    // The counter starts at 1, which leaves uid 0 free to mean no row.
    r.uid = m_nextUid++;
    r.state = RowState::Appended;
    r.values.reserve(fieldCount());
    for (const FieldDef &f : m_def.fields)
        r.values.append(blankValue(f));
    return r;
}

int RowBuffer::append(BufferedRow row)
{
    // m_sorted is not advanced, so the new row belongs to the scanned tail.
    row.read = row.values;
    m_rows.append(std::move(row));
    const int at = int(m_rows.size()) - 1;
    m_pending.insert(at);
    return at;
}

void RowBuffer::markDeleted(int row)
{
    m_rows[row].state = RowState::Deleted;
    m_pending.insert(row);
}

quint64 RowBuffer::undelete(int row)
{
    BufferedRow &r = m_rows[row];
    // markDeleted() overwrote the earlier state, so it is worked out again: id 0 means an append,
    // any set flag an edited row, anything else an unchanged one.
    const bool edited = std::find(r.changed.cbegin(), r.changed.cend(), true) != r.changed.cend();
    r.state = r.id == 0 ? RowState::Appended : edited ? RowState::Changed : RowState::Unchanged;
    m_pending.insert(row);
    return r.uid;
}

void RowBuffer::revertAll(TableReader &reader)
{
    for (int i : std::as_const(m_pending)) {
        BufferedRow &r = m_rows[i];
        if (r.purged || r.state == RowState::Unchanged)
            continue;
        if (r.id == 0) {
            r.purged = true; // an append that was never stored simply vanishes
            continue;
        }
        r.values = r.read;
        r.state = RowState::Unchanged;
        r.changed.clear();
        reader.readAgain(r.id);
    }
    m_pending.clear();
}

bool RowBuffer::revertRow(int row, TableReader &reader)
{
    BufferedRow &r = m_rows[row];
    const bool appended = r.id == 0;
    if (appended) {
        r.purged = true;
    } else if (!r.purged && r.state != RowState::Unchanged) {
        r.values = r.read;
        r.state = RowState::Unchanged;
        r.changed.clear();
        reader.readAgain(r.id);
    }
    // Erasing by value does nothing when the row was not listed.
    m_pending.erase(row);
    return appended;
}

void RowBuffer::restore(const QVector<BufferedRow> &saved)
{
    for (const BufferedRow &s : saved) {
        // Rows are matched by uid because their indexes may have shifted since they were saved,
        // and an append has no id to go by.
        int at = rowOfUid(s.uid);
        if (at >= 0) {
            m_rows[at] = s;
        } else {
            m_rows.append(s);
            at = int(m_rows.size()) - 1;
        }
        m_pending.insert(at);
    }
}

// ---- reading again -------------------------------------------------------------------------------------

void RowBuffer::readWhole(TableReader &reader, quint64 keepUid)
{
    // Rows with pending changes keep their buffer and the values they were read with.
    QHash<RowId, int> oldById;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id != 0 && !m_rows.at(i).purged)
            oldById.insert(m_rows.at(i).id, i);
    }
    QVector<BufferedRow> rows;
    rows.reserve(m_rows.size() + 16);
    QVector<bool> kept(m_rows.size(), false);
    // The old notes are taken out first, so that a row read afresh gets only the notes of this
    // reading.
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
    const std::unique_ptr<StoredRows> stored = reader.readWhole();
    while (stored->next()) {
        const RowId id = stored->identity();
        const auto old = oldById.constFind(id);
        if (old != oldById.constEnd() && isPending(m_rows.at(*old))) {
            rows.append(m_rows.at(*old));
            kept[*old] = true;
            keepUnreadable(id);
            continue;
        }
        BufferedRow r;
        r.id = id;
        // The uid is carried over so that whoever remembers the row by it finds it at its new
        // index.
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
        const BufferedRow &r = m_rows.at(i);
        // An edited row missing from storage is kept, an unedited one is dropped, and so is an
        // append that was deleted again.
        const bool pending = !r.purged && (r.id == 0 || isPending(r)) && !(r.id == 0 && r.state == RowState::Deleted);
        // A deleted row that is still current keeps its place for the next move.
        if (!kept.at(i) && (pending || (keepUid != 0 && r.uid == keepUid))) {
            rows.append(r);
            keepUnreadable(r.id);
        }
    }
    m_rows = std::move(rows);
    m_sorted = sorted;
    relistPending();
}

bool RowBuffer::readAgain(const QVector<RowId> &ids, TableReader &reader, int keepRow, bool *relaid)
{
    QVector<BufferedRow> added;
    QVector<bool> gone;
    bool changed = false;
    for (RowId id : ids) {
        const int at = rowOfId(id);
        if (at >= 0 && isPending(m_rows.at(at)))
            continue; // its commit compares with what is stored then
        bool found = false;
        QHash<int, QString> unreadable;
        QVector<QVariant> values = reader.fetch(id, &found, &unreadable);
        found = found && reader.inRange(values); // a row that left the range goes as one deleted
        forgetUnreadable(id);
        if (found) {
            for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
                m_unreadable.insert({id, it.key()}, *it);
        }
        if (at >= 0) {
            BufferedRow &r = m_rows[at];
            if (found) {
                r.read = values;
                r.values = std::move(values);
                r.state = RowState::Unchanged;
                r.changed.clear();
            } else if (at != keepRow) {
                // The list is sized only when a first row goes, so an empty one means that none
                // did. The row at keepRow stays with its old values even though storage no longer
                // gives it.
                if (gone.isEmpty())
                    gone = QVector<bool>(m_rows.size(), false);
                gone[at] = true;
            }
            changed = true;
        } else if (found) {
            BufferedRow r;
            r.id = id;
            r.uid = m_nextUid++;
            r.read = values;
            r.values = std::move(values);
            added.append(std::move(r));
            changed = true;
        }
    }
    *relaid = changed && (!gone.isEmpty() || !added.isEmpty());
    if (!*relaid)
        return changed;
    // Rows come and go in storage order; rows kept or appended since stay behind them.
    QVector<BufferedRow> rows;
    rows.reserve(m_rows.size() + added.size());
    auto next = added.begin();
    for (int i = 0; i < m_sorted; ++i) {
        // This merge relies on the ids being passed in ascending order, which leaves the added
        // rows ascending too. With leading ids 3 and 7 and an added 5, the result is 3, 5, 7.
        for (; next != added.end() && next->id < m_rows.at(i).id; ++next)
            rows.append(std::move(*next));
        if (gone.isEmpty() || !gone.at(i))
            rows.append(std::move(m_rows[i]));
    }
    // What remains has ids not below any leading row's, so it closes the ordered part, before the
    // tail.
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
    return true;
}

} // namespace store
