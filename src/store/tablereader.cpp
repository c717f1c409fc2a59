/*
 * Reads a cursor's table through a store made at first use, in memory for a work table and on the
 * session's engine otherwise, and tells what to read again after commits. A caller takes seenNow()
 * before a whole read and gives it to readWholeAt() afterwards; from then on check() compares the
 * session's counters with it and asks the engine's log only when one moved. A range is kept both
 * as given and as field numbers with stored values, and narrows readWhole() and inRange() alike.
 */
#include "store/tablereader.h"

#include "store/datasession.h"
#include "store/memorytable.h"

#include <algorithm>

namespace store {

TableReader::TableReader(DataSession &session, const TableDef &def, CursorKind kind)
    : m_session(session), m_def(def), m_kind(kind)
{
}

TableReader::~TableReader() = default;

TableStore &TableReader::store() const
{
    if (!m_store) {
        // A work table is the session's own, held in memory; a query's result stays where the engine made it.
        if (m_kind == CursorKind::WorkTable)
            m_store = std::make_unique<MemoryTable>(m_def, m_session.m_workUndo);
        else
            m_store = m_session.engine().table(m_def, tracked() ? TableScope::Stored : TableScope::Work);
    }
    return *m_store;
}

MemoryTable *TableReader::memory() const
{
    // The cast holds because store() makes a MemoryTable for exactly this kind of cursor.
    return m_kind == CursorKind::WorkTable ? static_cast<MemoryTable *>(&store()) : nullptr;
}

void TableReader::useRange(std::optional<StoredRange> range)
{
    m_bounds = StoredBounds();
    if (range) {
        const auto index = std::find_if(m_def.indexes.cbegin(), m_def.indexes.cend(),
            [&](const IndexDef &i) { return i.name.compare(range->index, Qt::CaseInsensitive) == 0; });
        const bool bounded = !range->from.isNull() || !range->to.isNull();
        // The bounded field takes a place in the index too: an index of three fields allows three
        // equal values, or two and a bound.
        if (index == m_def.indexes.cend() || range->equal.size() + (bounded ? 1 : 0) > index->fields.size())
            throw Error(GeneralFailure, QStringLiteral("Индекс %1 не найден в %2.").arg(range->index, m_def.name),
                range->index);
        for (int i = 0; i < range->equal.size(); ++i) {
            const int f = m_def.fieldIndex(index->fields.at(i));
            m_bounds.fields.append(f);
            m_bounds.equal.append(toStored(m_def.fields.at(f), range->equal.at(i)));
        }
        if (bounded) {
            // The bound falls on the field right after the equal ones: with one equal value it is
            // the index's second field.
            m_bounds.bounded = m_def.fieldIndex(index->fields.at(range->equal.size()));
            const FieldDef &f = m_def.fields.at(m_bounds.bounded);
            if (!range->from.isNull())
                m_bounds.from = toStored(f, range->from);
            if (!range->to.isNull())
                m_bounds.to = toStored(f, range->to);
        }
    }
    m_range = std::move(range);
}

// Equal fields must all match, then the bounded field must lie in a half-open span: from 10 to 20
// takes 10 and leaves out 20. A null equal value matches no row, as in SQL.
bool TableReader::inRange(const QVector<QVariant> &values) const
{
    if (!m_range)
        return true;
    for (int i = 0; i < m_bounds.fields.size(); ++i) {
        const int f = m_bounds.fields.at(i);
        if (m_bounds.equal.at(i).isNull()
            || compareStoredForms(toStored(m_def.fields.at(f), values.at(f)), m_bounds.equal.at(i)))
            return false;
    }
    if (m_bounds.bounded < 0)
        return true;
    const QVariant v = toStored(m_def.fields.at(m_bounds.bounded), values.at(m_bounds.bounded));
    // A null is outside even when only one end of the span is set.
    if (v.isNull())
        return false;
    return (m_bounds.from.isNull() || compareStoredForms(v, m_bounds.from) >= 0)
        && (m_bounds.to.isNull() || compareStoredForms(v, m_bounds.to) < 0);
}

std::unique_ptr<StoredRows> TableReader::readWhole() const
{
    return store().read(m_range ? &m_bounds : nullptr);
}

QVector<QVariant> TableReader::fetch(RowId id, bool *found, QHash<int, QString> *unreadable) const
{
    QVector<QVariant> values;
    *found = store().fetch(id, values, unreadable);
    return values;
}

TableReader::Seen TableReader::seenNow() const
{
    // Taken before the read: a commit that lands during it is seen as a change at the next check.
    Seen s;
    s.foreign = m_session.foreignChanges(false);
    s.local = m_session.localCommits(m_def.name);
    s.version = tracked() ? m_session.tableVersion(m_def.name) : 0;
    return s;
}

void TableReader::readWholeAt(const Seen &seen)
{
    m_seenForeign = seen.foreign;
    m_seenLocal = seen.local;
    m_seenVersion = tracked() ? seen.version : 0;
    m_refetch.clear();
}

TableReader::Change TableReader::check(bool throttled, qsizetype buffered, QVector<RowId> *ids)
{
    if (!tracked())
        return Change::None;
    const qint64 foreign = m_session.foreignChanges(throttled);
    const qint64 local = m_session.localCommits(m_def.name);
    // The cheap way out: no counter moved and no row is marked, so the engine is not asked.
    if (m_seenVersion >= 0 && m_refetch.isEmpty() && foreign == m_seenForeign && local == m_seenLocal)
        return Change::None;
    if (m_seenVersion < 0)
        return Change::Whole;
    m_seenForeign = foreign;
    m_seenLocal = local;
    // Something was committed somewhere: the table's own version says whether it was this table, and
    // the log which of its rows to read again.
    const ChangesSince changes = m_session.engine().changesSince(m_def.name, m_seenVersion);
    // With 2000 rows buffered up to 1000 changed ones are read singly; with 10000, up to 2500.
    if (!changes.complete || changes.rows.size() > std::max<qsizetype>(1000, buffered / 4))
        return Change::Whole;
    *ids = changes.rows;
    if (!m_refetch.isEmpty()) {
        *ids += m_refetch.values();
        std::sort(ids->begin(), ids->end());
        // A row can be both logged and marked to read again; sorting first brings the two together
        // for unique().
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
        m_refetch.clear();
    }
    m_seenVersion = changes.version;
    return ids->isEmpty() ? Change::None : Change::Rows;
}

// Counts the commit and takes the new count as seen, so that check() does not answer to the
// session's own write. With version 7 seen, a commit from 7 to 9 moves it to 9; one from 8 to 9
// leaves it at 7, and the log since 7 still covers the other writer's rows.
void TableReader::committed(qint64 before, qint64 after)
{
    m_session.noteLocalCommit(m_def.name);
    m_seenLocal = m_session.localCommits(m_def.name);
    // Nobody else wrote the table since it was last read: what this commit logged is in the buffer.
    if (m_seenVersion >= 0 && before == m_seenVersion)
        m_seenVersion = after;
}

void TableReader::sawLocalCommits()
{
    m_seenLocal = m_session.localCommits(m_def.name);
}

} // namespace store
