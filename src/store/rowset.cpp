#include "store/rowset.h"

#include "store/cursor.h"

#include <QHash>

#include <algorithm>

namespace store {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    return compareKeys(a, b) == 0;
}

} // namespace

// ---- filters, tags, ranges ---------------------------------------------------------------------------

bool RowSet::addTag(Tag tag)
{
    for (Tag &t : m_tags) {
        if (t.name.compare(tag.name, Qt::CaseInsensitive) == 0) {
            t = std::move(tag);
            return true;
        }
    }
    m_tags.append(std::move(tag));
    return false;
}

const Tag *RowSet::findTag(const QString &name) const
{
    for (const Tag &t : m_tags) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

void RowSet::setKeyRange(const QString &tagName, std::optional<QVariant> key)
{
    m_rangeTag = tagName;
    m_range = std::move(key);
    if (m_range && m_order.compare(tagName, Qt::CaseInsensitive) != 0)
        m_order = tagName;
}

QVariant RowSet::tagKey(const Tag &tag, int row) const
{
    return tag.key(RowView(m_cursor, row));
}

bool RowSet::passes(int row, bool deletedToo) const
{
    const BufferedRow &r = m_rows.at(row);
    if (r.purged || (r.state == RowState::Deleted && !deletedToo))
        return false;
    if (m_range) {
        if (!m_range->isValid())
            return false;
        const Tag *tag = findTag(m_rangeTag);
        if (tag && !sameValue(tagKey(*tag, row), *m_range))
            return false;
    }
    return !m_filter || m_filter(RowView(m_cursor, row));
}

int RowSet::placeOf(int row) const
{
    // The first visible row that sorts after it, by the current tag's key and then by storage.
    const Tag *tag = orderTag();
    const QVariant key = tag ? tagKey(*tag, row) : QVariant();
    for (int p = 0; p < m_visible.size(); ++p) {
        const int other = m_visible.at(p);
        int c = tag ? compareKeys(tagKey(*tag, other), key) : 0;
        if (tag && tag->descending)
            c = -c;
        if (c > 0 || (c == 0 && other > row))
            return p;
    }
    return int(m_visible.size());
}

// ---- listing -------------------------------------------------------------------------------------------

RowSet::Anchor RowSet::anchor() const
{
    Anchor a;
    a.pos = m_pos;
    if (m_ghost >= 0) {
        a.ghost = m_rows.at(m_ghost).uid;
        return a;
    }
    if (m_pos < m_visible.size())
        a.current = m_rows.at(m_visible.at(m_pos)).uid;
    else
        a.atEnd = true;
    return a;
}

void RowSet::relist(const Anchor &a, bool pinCurrent)
{
    const int pinned = pinCurrent ? rowOfUid(m_rows, a.current) : -1;
    const bool pinnable = pinned >= 0 && m_rows.at(pinned).state != RowState::Deleted && !m_rows.at(pinned).purged;
    bool pinnedFails = false;
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (passes(i)) {
            m_visible.append(i);
        } else if (pinnable && i == pinned) {
            // The current row stays shown until the pointer moves, though it no longer passes.
            m_visible.append(i);
            pinnedFails = true;
        }
    }
    if (const Tag *tag = orderTag()) {
        QHash<int, QVariant> keys;
        keys.reserve(m_visible.size());
        for (int i : std::as_const(m_visible))
            keys.insert(i, tagKey(*tag, i));
        const bool desc = tag->descending;
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](int x, int y) {
            const int c = compareKeys(keys.value(x), keys.value(y));
            return desc ? c > 0 : c < 0;
        });
    }
    m_stale = pinnedFails;

    const int size = int(m_visible.size());
    m_ghost = rowOfUid(m_rows, a.ghost);
    if (m_ghost >= 0) {
        // A current row that was hidden (appended outside the filter, say) joins the others once it passes.
        const int at = int(m_visible.indexOf(m_ghost));
        if (at >= 0) {
            m_pos = at;
            m_ghost = -1;
        } else {
            m_pos = std::min(a.pos, size);
        }
        return;
    }
    if (a.atEnd) {
        m_pos = size; // at the end it stays, however many rows came meanwhile
        return;
    }
    const int row = rowOfUid(m_rows, a.current);
    const int at = row >= 0 ? int(m_visible.indexOf(row)) : -1;
    m_pos = at >= 0 ? at : std::min(a.pos, size);
}

void RowSet::settle()
{
    if (m_stale)
        relist();
}

// ---- moves ---------------------------------------------------------------------------------------------

void RowSet::top()
{
    m_ghost = -1;
    m_pos = 0;
    m_bof = m_visible.isEmpty();
}

void RowSet::bottom()
{
    m_ghost = -1;
    m_pos = m_visible.isEmpty() ? 0 : int(m_visible.size()) - 1;
    m_bof = m_visible.isEmpty();
}

void RowSet::step(int count)
{
    int base = m_pos;
    if (m_ghost >= 0) {
        if (count == 0)
            return settle();
        // m_pos is where the hidden row stood: the row after it now stands there.
        m_ghost = -1;
        if (count > 0)
            base = m_pos - 1;
    }
    // The step is counted over the rows as they are shown; a row kept only while it was current goes after.
    const int size = int(m_visible.size());
    if (size == 0) {
        m_pos = 0;
        m_bof = true;
    } else {
        const qint64 to = qint64(base) + count;
        if (to >= size) {
            m_pos = size;
            m_bof = false;
        } else if (to < 0) {
            m_pos = 0;
            m_bof = true;
        } else {
            m_pos = int(to);
            m_bof = false;
        }
    }
    settle();
}

void RowSet::pointAt(int ordinal)
{
    m_ghost = -1;
    m_pos = ordinal;
    m_bof = false;
}

bool RowSet::pointAtUid(quint64 uid)
{
    m_ghost = -1;
    const int row = rowOfUid(m_rows, uid);
    const int at = row >= 0 ? int(m_visible.indexOf(row)) : -1;
    m_pos = at >= 0 ? at : int(m_visible.size());
    m_bof = m_visible.isEmpty();
    return at >= 0;
}

bool RowSet::seek(const Tag &tag, const QVariant &key)
{
    const QVector<int> &v = m_visible;
    m_ghost = -1;
    m_pos = int(v.size());
    for (int p = 0; p < v.size(); ++p) {
        if (sameValue(tagKey(tag, v.at(p)), key)) {
            m_pos = p;
            break;
        }
    }
    m_bof = v.isEmpty();
    return m_pos < v.size();
}

void RowSet::pointAtHidden(int row)
{
    m_ghost = row;
    m_pos = placeOf(row);
    m_bof = false;
}

void RowSet::appended(int row)
{
    m_bof = false;
    if (!shapes()) {
        // Nothing decides where the row shows: it joins the visible rows at their end at once.
        m_visible.append(row);
        m_pos = int(m_visible.size()) - 1;
        m_ghost = -1;
    } else {
        m_pos = int(m_visible.size());
        m_ghost = row;
    }
}

void RowSet::deleted(int row)
{
    const int ordinal = visibleOrdinal();
    m_ghost = row;
    if (ordinal >= 0) {
        // The row leaves the visible rows where it stood; the others keep their order.
        m_pos = ordinal;
        m_visible.remove(ordinal);
    }
}

} // namespace store
