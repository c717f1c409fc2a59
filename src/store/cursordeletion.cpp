// Rows deleted in the buffer and not committed yet, reached by bookmark: a grid keeps them shown, marked, until
// the save or the revert, and a mark taken back returns the row as it was.
#include "store/cursor.h"

namespace store {

namespace {

Result noSuchRow(const Bookmark &bookmark, const QString &statement)
{
    Result r = Result::failure(ChangedByOther, QStringLiteral("Запись удалена другим пользователем."), statement);
    r.row = bookmark;
    return r;
}

} // namespace

int Cursor::pendingDeletion(const Bookmark &bookmark) const
{
    const int row = m_buffer.rowOfUid(bookmark.m_id);
    if (row < 0 || m_buffer.row(row).purged || m_buffer.row(row).state != RowState::Deleted)
        return -1;
    return row;
}

bool Cursor::isPendingDeletion(const Bookmark &bookmark) const
{
    const int row = pendingDeletion(bookmark);
    return row >= 0 && m_set.passes(row, true);
}

Result Cursor::goToDeleted(const Bookmark &bookmark)
{
    checkStored(false);
    m_set.settle();
    const int row = pendingDeletion(bookmark);
    if (row < 0)
        return noSuchRow(bookmark, QStringLiteral("GO BOOKMARK %1").arg(m_alias));
    m_set.pointAtHidden(row);
    afterMove();
    return Result::success();
}

Result Cursor::undelete(const Bookmark &bookmark)
{
    const int row = pendingDeletion(bookmark);
    if (row < 0)
        return noSuchRow(bookmark, QStringLiteral("RECALL %1").arg(m_alias));
    RowSet::Anchor a;
    a.current = m_buffer.undelete(row);
    m_set.relist(a, true);
    m_set.undeleted();
    emit rowsReset();
    afterMove();
    return Result::success();
}

QVariant Cursor::valueOf(const Bookmark &bookmark, int field) const
{
    const int row = m_buffer.rowOfUid(bookmark.m_id);
    if (field < 0 || field >= fieldCount())
        throw Error(FieldNotFound, QStringLiteral("Поле номер %1 не найдено.").arg(field + 1));
    if (row < 0 || m_buffer.row(row).purged)
        return blankValue(m_def.fields.at(field));
    return m_buffer.row(row).values.at(field);
}

} // namespace store
