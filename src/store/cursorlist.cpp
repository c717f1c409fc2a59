// The cursor's moves and its row set: each move checks the table for what others committed, lets the row set
// (rowset.cpp) place the pointer, and announces it; filters, tags and key ranges list the rows again.
#include "store/cursor.h"
#include "store/datasession.h"

namespace store {

// ---- the pointer ---------------------------------------------------------------------------------------

void Cursor::reset()
{
    m_set.relist();
    emit rowsReset();
}

// Runs after a move whether or not it found a row, so a failed seek() or goToVisible() is
// announced too. Listeners to positionChanged come first, then the session, which is told that
// this cursor moved as a parent.
void Cursor::afterMove()
{
    emit positionChanged();
    m_session.parentMoved(this);
}

void Cursor::goTop()
{
    checkStored(false);
    m_set.settle();
    m_set.top();
    afterMove();
}

void Cursor::goBottom()
{
    checkStored(false);
    m_set.settle();
    m_set.bottom();
    afterMove();
}

// Unlike the other moves, a step asks for the throttled check and does not call settle() first.
void Cursor::skip(int count)
{
    checkStored(true);
    m_set.step(count);
    afterMove();
}

void Cursor::goToRecord(int recNo)
{
    checkStored(false);
    m_set.settle();
    // Record numbers count buffer rows from 1, so record 3 is row 2. A row that exists but is not
    // among the visible rows has no ordinal and fails just as a missing number does.
    const int row = m_buffer.rowOfRecNo(recNo);
    const int at = row < 0 ? -1 : m_set.ordinalOf(row);
    if (at < 0)
        throw Error(
            GeneralFailure, QStringLiteral("Запись %1 вне диапазона.").arg(recNo), QStringLiteral("GO %1").arg(recNo));
    m_set.pointAt(at);
    afterMove();
}

bool Cursor::goToVisible(int ordinal)
{
    // The ordinal names a row as it is shown now, before anything is read again.
    const quint64 uid = m_set.uidAt(ordinal);
    checkStored(false);
    m_set.settle();
    const bool found = m_set.pointAtUid(uid);
    afterMove();
    return found;
}

bool Cursor::bof() const
{
    return m_set.bof();
}

bool Cursor::eof() const
{
    return m_set.eof();
}

int Cursor::recNo() const
{
    const int row = currentRow();
    // Past the end the number follows the whole buffer, not the visible rows: with 10 buffered
    // rows and 4 shown, recNo() is 11 while recordCount() is 4.
    return row >= 0 ? row + 1 : m_buffer.size() + 1;
}

int Cursor::recordCount() const
{
    return m_set.size();
}

int Cursor::visibleOrdinal() const
{
    return m_set.visibleOrdinal();
}

Bookmark Cursor::bookmark() const
{
    const int row = currentRow();
    return row >= 0 ? Bookmark(m_buffer.row(row).uid) : Bookmark();
}

Bookmark Cursor::bookmarkAt(int ordinal) const
{
    const quint64 uid = m_set.uidAt(ordinal);
    return uid != 0 ? Bookmark(uid) : Bookmark();
}

Result Cursor::goTo(const Bookmark &bookmark)
{
    checkStored(false);
    m_set.settle();
    const int row = m_buffer.rowOfUid(bookmark.m_id);
    // A failure returns before afterMove(), so no move is announced. A row whose deletion is still
    // pending is refused here as well; goToDeleted() reaches it.
    if (row < 0 || m_buffer.row(row).purged || m_buffer.row(row).state == RowState::Deleted) {
        Result r = Result::failure(ChangedByOther, QStringLiteral("Запись удалена другим пользователем."),
            QStringLiteral("GO BOOKMARK %1").arg(m_alias));
        r.row = bookmark;
        return r;
    }
    int at = m_set.ordinalOf(row);
    // The row is buffered but not listed. Relisting with it as the anchor gives it a place, so the
    // ordinal must be looked up again before the pointer is set.
    if (at < 0) {
        RowSet::Anchor a;
        a.current = bookmark.m_id;
        m_set.relist(a, true);
        emit rowsReset();
        at = m_set.ordinalOf(row);
    }
    m_set.pointAt(at);
    afterMove();
    return Result::success();
}

// ---- filters, tags, ranges ---------------------------------------------------------------------------

void Cursor::setFilter(RowPredicate predicate)
{
    m_set.setFilter(std::move(predicate));
    reset();
}

void Cursor::addTag(Tag tag)
{
    if (m_set.addTag(std::move(tag)))
        reset();
}

void Cursor::setOrder(const QString &tagName)
{
    // An empty name means storage order and needs no tag. An unknown name throws before anything
    // is changed, so the former order stays.
    if (!tagName.isEmpty() && !m_set.findTag(tagName))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(tagName, m_alias), tagName);
    m_set.setOrder(tagName);
    reset();
}

bool Cursor::seek(const QVariant &key)
{
    checkStored(false);
    const Tag *tag = m_set.orderTag();
    if (!tag)
        throw Error(GeneralFailure, QStringLiteral("Для поиска в таблице %1 не задан порядок.").arg(m_alias));
    m_set.settle();
    const bool found = m_set.seek(*tag, key);
    afterMove();
    return found;
}

void Cursor::setKeyRange(std::optional<QVariant> key)
{
    setKeyRange(m_set.order(), std::move(key));
}

void Cursor::setKeyRange(const QString &tagName, std::optional<QVariant> key)
{
    // Clearing the range needs no existing tag. A null QVariant is still a key; only an empty
    // optional clears.
    if (key && !m_set.findTag(tagName))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(tagName, m_alias), tagName);
    m_set.setKeyRange(tagName, std::move(key));
    reset();
}

QList<QVariantList> Cursor::visibleRows() const
{
    QList<QVariantList> out;
    // Rows come in the order shown, so a current tag sorts them, and their values include edits
    // not committed yet. Nothing is read again from the table here.
    const QVector<int> &v = m_set.visible();
    out.reserve(v.size());
    for (int i : v)
        out.append(QVariantList(m_buffer.row(i).values.cbegin(), m_buffer.row(i).values.cend()));
    return out;
}

} // namespace store
