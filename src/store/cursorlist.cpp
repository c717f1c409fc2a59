// The row set of a cursor: the visible rows in the order of the current tag, kept by the filter and the key
// range, the record pointer over them, and the rows it keeps in sight by identity.
#include "store/cursor.h"
#include "store/datasession.h"

#include <algorithm>

namespace store {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    return compareKeys(a, b) == 0;
}

} // namespace

// ---- visible rows and the pointer ----------------------------------------------------------------------

const Tag *Cursor::findTag(const QString &name) const
{
    for (const Tag &t : m_tags) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QVariant Cursor::tagKey(const Tag &tag, int row) const
{
    return tag.key(RowView(*this, row));
}

bool Cursor::rowPasses(int row, bool deletedToo) const
{
    const Row &r = m_rows.at(row);
    if (r.purged || (r.state == RowState::Deleted && !deletedToo))
        return false;
    if (m_range) {
        if (!m_range->isValid())
            return false;
        const Tag *tag = findTag(m_rangeTag);
        if (tag && !sameValue(tagKey(*tag, row), *m_range))
            return false;
    }
    return !m_filter || m_filter(RowView(*this, row));
}

Cursor::Anchor Cursor::anchor() const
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

int Cursor::rowOfUid(quint64 uid) const
{
    if (uid == 0)
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).uid == uid)
            return i;
    }
    return -1;
}

void Cursor::relist(const Anchor &a, bool pinCurrent)
{
    const int pinned = pinCurrent ? rowOfUid(a.current) : -1;
    const bool pinnable = pinned >= 0 && m_rows.at(pinned).state != RowState::Deleted && !m_rows.at(pinned).purged;
    bool pinnedFails = false;
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (rowPasses(i)) {
            m_visible.append(i);
        } else if (pinnable && i == pinned) {
            // The current row stays shown until the pointer moves, though it no longer passes.
            m_visible.append(i);
            pinnedFails = true;
        }
    }
    if (const Tag *tag = m_order.isEmpty() ? nullptr : findTag(m_order)) {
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
    m_ghost = rowOfUid(a.ghost);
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
    const int row = rowOfUid(a.current);
    const int at = row >= 0 ? int(m_visible.indexOf(row)) : -1;
    m_pos = at >= 0 ? at : std::min(a.pos, size);
}

void Cursor::reset()
{
    relist(anchor(), false);
    emit rowsReset();
}

void Cursor::settle()
{
    if (m_stale)
        relist(anchor(), false);
}

int Cursor::currentRow() const
{
    if (m_ghost >= 0)
        return m_ghost;
    return m_pos < m_visible.size() ? m_visible.at(m_pos) : -1;
}

void Cursor::afterMove()
{
    emit positionChanged();
    m_session.parentMoved(this);
}

void Cursor::goTop()
{
    checkStored(false);
    settle();
    m_ghost = -1;
    m_pos = 0;
    m_bof = m_visible.isEmpty();
    afterMove();
}

void Cursor::goBottom()
{
    checkStored(false);
    settle();
    m_ghost = -1;
    m_pos = m_visible.isEmpty() ? 0 : int(m_visible.size()) - 1;
    m_bof = m_visible.isEmpty();
    afterMove();
}

void Cursor::skip(int count)
{
    checkStored(true);
    int base = m_pos;
    if (m_ghost >= 0) {
        if (count == 0) {
            settle();
            return afterMove();
        }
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
    afterMove();
}

void Cursor::goToRecord(int recNo)
{
    checkStored(false);
    settle();
    const int row = rowOfRecNo(recNo);
    const int at = row < 0 ? -1 : int(m_visible.indexOf(row));
    if (at < 0)
        throw Error(
            GeneralFailure, QStringLiteral("Запись %1 вне диапазона.").arg(recNo), QStringLiteral("GO %1").arg(recNo));
    m_ghost = -1;
    m_pos = at;
    m_bof = false;
    afterMove();
}

bool Cursor::goToVisible(int ordinal)
{
    // The ordinal names a row as it is shown now, before anything is read again.
    const quint64 uid = ordinal >= 0 && ordinal < m_visible.size() ? m_rows.at(m_visible.at(ordinal)).uid : 0;
    checkStored(false);
    settle();
    m_ghost = -1;
    const int row = rowOfUid(uid);
    const int at = row >= 0 ? int(m_visible.indexOf(row)) : -1;
    m_pos = at >= 0 ? at : int(m_visible.size());
    m_bof = m_visible.isEmpty();
    afterMove();
    return at >= 0;
}

int Cursor::rowOfRecNo(int recNo) const
{
    const int row = recNo - 1;
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).purged)
        return -1;
    return row;
}

bool Cursor::bof() const
{
    return m_bof || (m_ghost < 0 && m_visible.isEmpty());
}

bool Cursor::eof() const
{
    return m_ghost < 0 && m_pos >= m_visible.size();
}

int Cursor::recNo() const
{
    const int row = currentRow();
    return row >= 0 ? row + 1 : int(m_rows.size()) + 1;
}

int Cursor::recordCount() const
{
    return int(m_visible.size());
}

int Cursor::visibleOrdinal() const
{
    if (m_ghost >= 0)
        return -1;
    return m_pos < m_visible.size() ? m_pos : -1;
}

Bookmark Cursor::bookmark() const
{
    const int row = currentRow();
    return row >= 0 ? Bookmark(m_rows.at(row).uid) : Bookmark();
}

Bookmark Cursor::bookmarkAt(int ordinal) const
{
    return ordinal >= 0 && ordinal < m_visible.size() ? Bookmark(m_rows.at(m_visible.at(ordinal)).uid) : Bookmark();
}

Result Cursor::goTo(const Bookmark &bookmark)
{
    checkStored(false);
    settle();
    const int row = rowOfUid(bookmark.m_id);
    if (row < 0 || m_rows.at(row).purged || m_rows.at(row).state == RowState::Deleted) {
        Result r = Result::failure(ChangedByOther, QStringLiteral("Запись удалена другим пользователем."),
            QStringLiteral("GO BOOKMARK %1").arg(m_alias));
        r.row = bookmark;
        return r;
    }
    int at = int(m_visible.indexOf(row));
    if (at < 0) {
        Anchor a;
        a.current = bookmark.m_id;
        relist(a, true);
        emit rowsReset();
        at = int(m_visible.indexOf(row));
    }
    m_ghost = -1;
    m_pos = at;
    m_bof = false;
    afterMove();
    return Result::success();
}

// ---- filters, tags, ranges ---------------------------------------------------------------------------

void Cursor::setFilter(RowPredicate predicate)
{
    m_filter = std::move(predicate);
    reset();
}

void Cursor::addTag(Tag tag)
{
    for (Tag &t : m_tags) {
        if (t.name.compare(tag.name, Qt::CaseInsensitive) == 0) {
            t = std::move(tag);
            reset();
            return;
        }
    }
    m_tags.append(std::move(tag));
}

void Cursor::setOrder(const QString &tagName)
{
    if (!tagName.isEmpty() && !findTag(tagName))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(tagName, m_alias), tagName);
    m_order = tagName;
    reset();
}

bool Cursor::seek(const QVariant &key)
{
    checkStored(false);
    const Tag *tag = m_order.isEmpty() ? nullptr : findTag(m_order);
    if (!tag)
        throw Error(GeneralFailure, QStringLiteral("Для поиска в таблице %1 не задан порядок.").arg(m_alias));
    settle();
    const QVector<int> &v = m_visible;
    m_ghost = -1;
    m_pos = int(v.size());
    for (int p = 0; p < v.size(); ++p) {
        if (sameValue(tagKey(*tag, v.at(p)), key)) {
            m_pos = p;
            break;
        }
    }
    m_bof = v.isEmpty();
    afterMove();
    return m_pos < v.size();
}

void Cursor::setKeyRange(std::optional<QVariant> key)
{
    setKeyRange(m_order, std::move(key));
}

void Cursor::setKeyRange(const QString &tagName, std::optional<QVariant> key)
{
    if (key && !findTag(tagName))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(tagName, m_alias), tagName);
    m_rangeTag = tagName;
    m_range = std::move(key);
    if (m_range && m_order.compare(tagName, Qt::CaseInsensitive) != 0)
        m_order = tagName;
    reset();
}

QList<QVariantList> Cursor::visibleRows() const
{
    QList<QVariantList> out;
    const QVector<int> &v = m_visible;
    out.reserve(v.size());
    for (int i : v)
        out.append(QVariantList(m_rows.at(i).values.cbegin(), m_rows.at(i).values.cend()));
    return out;
}

} // namespace store
