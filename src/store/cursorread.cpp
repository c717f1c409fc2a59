// The reading side of a cursor: the whole table or a range of one of its indexes, rows fetched again by
// identity, and the check per table that reads again only what another commit changed.
#include "store/cursor.h"
#include "store/datasession.h"

#include <algorithm>

namespace store {

// ---- storage ---------------------------------------------------------------------------------------

void Cursor::setStoredRange(std::optional<StoredRange> range)
{
    useRange(std::move(range));
    loadAll();
}

void Cursor::useRange(std::optional<StoredRange> range)
{
    m_bounds = StoredBounds();
    if (range) {
        const auto index = std::find_if(m_def.indexes.cbegin(), m_def.indexes.cend(),
            [&](const IndexDef &i) { return i.name.compare(range->index, Qt::CaseInsensitive) == 0; });
        const bool bounded = !range->from.isNull() || !range->to.isNull();
        if (index == m_def.indexes.cend() || range->equal.size() + (bounded ? 1 : 0) > index->fields.size())
            throw Error(GeneralFailure, QStringLiteral("Индекс %1 не найден в %2.").arg(range->index, m_def.name),
                range->index);
        for (int i = 0; i < range->equal.size(); ++i) {
            const int f = m_def.fieldIndex(index->fields.at(i));
            m_bounds.fields.append(f);
            m_bounds.equal.append(toStored(m_def.fields.at(f), range->equal.at(i)));
        }
        if (bounded) {
            m_bounds.bounded = m_def.fieldIndex(index->fields.at(range->equal.size()));
            const FieldDef &f = m_def.fields.at(m_bounds.bounded);
            if (!range->from.isNull())
                m_bounds.from = toStored(f, range->from);
            if (!range->to.isNull())
                m_bounds.to = toStored(f, range->to);
        }
    }
    m_storedRange = std::move(range);
}

namespace {
// Stored values in the order SQLite gives them: NULL first, then numbers, then texts.
int compareStored(const QVariant &a, const QVariant &b)
{
    auto rank = [](const QVariant &v) {
        if (v.isNull())
            return 0;
        return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ? 2 : 1;
    };
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    if (rank(a) == 0)
        return 0;
    if (rank(a) == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}
} // namespace

bool Cursor::inStoredRange(const QVector<QVariant> &values) const
{
    if (!m_storedRange)
        return true;
    for (int i = 0; i < m_bounds.fields.size(); ++i) {
        const int f = m_bounds.fields.at(i);
        if (m_bounds.equal.at(i).isNull()
            || compareStored(toStored(m_def.fields.at(f), values.at(f)), m_bounds.equal.at(i)))
            return false;
    }
    if (m_bounds.bounded < 0)
        return true;
    const QVariant v = toStored(m_def.fields.at(m_bounds.bounded), values.at(m_bounds.bounded));
    if (v.isNull())
        return false;
    return (m_bounds.from.isNull() || compareStored(v, m_bounds.from) >= 0)
        && (m_bounds.to.isNull() || compareStored(v, m_bounds.to) < 0);
}

QVector<QVariant> Cursor::fetchStored(RowId id, bool *found, QHash<int, QString> *unreadable) const
{
    QVector<QVariant> values;
    *found = store().fetch(id, values, unreadable);
    return values;
}

Cursor::~Cursor() = default;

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
    const Anchor keep = anchor();
    const quint64 ghostUid = keep.ghost;

    // Taken before the read: a commit that lands during it is seen as a change at the next check.
    const bool tracked = m_kind == CursorKind::DatabaseTable;
    const qint64 seenForeign = m_session.foreignChanges(false);
    const qint64 seenLocal = m_session.localCommits(m_def.name);
    const qint64 seenVersion = tracked ? m_session.engine().tableVersion(m_def.name) : 0;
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
    const std::unique_ptr<StoredRows> stored = store().read(m_storedRange ? &m_bounds : nullptr);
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
    m_seenForeign = seenForeign;
    m_seenLocal = seenLocal;
    m_seenVersion = tracked ? seenVersion : 0;
    m_refetch.clear();
    relistPending();
    relist(keep, true);
    emit rowsReset();
}

void Cursor::loadChanged(const QVector<RowId> &ids)
{
    const Anchor keep = anchor();
    QVector<Row> added;
    QVector<bool> gone;
    bool changed = false;
    for (RowId id : ids) {
        const int at = rowOfId(id);
        if (at >= 0 && isPending(m_rows.at(at)))
            continue; // its commit compares with what is stored then
        bool found = false;
        QHash<int, QString> unreadable;
        QVector<QVariant> values = fetchStored(id, &found, &unreadable);
        found = found && inStoredRange(values); // a row that left the range goes as one deleted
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
            } else if (at != m_ghost) {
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
        m_ghost = -1; // found again by its identity
    }
    relist(keep, true);
    emit rowsReset();
}

void Cursor::checkStored(bool throttled)
{
    if (m_kind != CursorKind::DatabaseTable)
        return;
    const qint64 foreign = m_session.foreignChanges(throttled);
    const qint64 local = m_session.localCommits(m_def.name);
    if (m_seenVersion >= 0 && m_refetch.isEmpty() && foreign == m_seenForeign && local == m_seenLocal)
        return;
    if (m_seenVersion < 0)
        return loadAll();
    m_seenForeign = foreign;
    m_seenLocal = local;
    // Something was committed somewhere: the table's own version says whether it was this table, and
    // the log which of its rows to read again.
    const ChangesSince changes = m_session.engine().changesSince(m_def.name, m_seenVersion);
    if (!changes.complete || changes.rows.size() > std::max<qsizetype>(1000, m_rows.size() / 4))
        return loadAll();
    QVector<RowId> ids = changes.rows;
    if (!m_refetch.isEmpty()) {
        ids += m_refetch.values();
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        m_refetch.clear();
    }
    m_seenVersion = changes.version;
    if (!ids.isEmpty())
        loadChanged(ids);
}

void Cursor::forgetUnreadable(RowId id)
{
    if (m_unreadable.isEmpty())
        return;
    for (int i = 0; i < fieldCount(); ++i)
        m_unreadable.remove({id, i});
}

void Cursor::forgetVersion()
{
    m_seenVersion = -1;
}

void Cursor::refresh()
{
    checkStored(false);
    emit rowsReset();
}

} // namespace store
