// The cursor's face of its row buffer (rowbuffer.cpp): the state of the current row, append and delete,
// revert, and the commit with what the session notes of it; the row set is told, and the change announced.
#include "store/cursor.h"
#include "store/datasession.h"

namespace store {

// ---- buffer state ----------------------------------------------------------------------------------

void Cursor::setBuffering(Buffering mode)
{
    if (mode == Buffering::None && hasPendingChanges())
        throw Error(GeneralFailure, QStringLiteral("В таблице %1 есть несохранённые изменения.").arg(m_alias));
    m_buffering = mode;
}

RowState Cursor::rowState() const
{
    const int row = currentRow();
    if (row < 0)
        return RowState::Unchanged;
    const Row &r = m_buffer.row(row);
    return r.purged ? RowState::Deleted : r.state;
}

FieldState Cursor::fieldState(int field) const
{
    const int row = currentRow();
    if (row < 0)
        return FieldState::Unchanged;
    const Row &r = m_buffer.row(row);
    const bool changed = field < r.changed.size() && r.changed.at(field);
    if (r.id == 0)
        return changed ? FieldState::AppendedChanged : FieldState::AppendedUnchanged;
    return changed ? FieldState::Changed : FieldState::Unchanged;
}

bool Cursor::isCurrentDeleted() const
{
    const int row = currentRow();
    return row >= 0 && (m_buffer.row(row).state == RowState::Deleted || m_buffer.row(row).purged);
}

bool Cursor::hasPendingChanges() const
{
    return nextModified(0) != 0;
}

int Cursor::nextModified(int afterRecNo) const
{
    return m_buffer.nextModified(afterRecNo);
}

// ---- append, delete --------------------------------------------------------------------------------

void Cursor::append()
{
    Row r = m_buffer.blankRow();
    if (m_def.assignsCode) {
        const int code = m_def.fieldIndex(QStringLiteral("code"));
        if (code >= 0)
            r.values[code] = QVariant(m_session.nextCode(m_def.name));
    }
    m_set.settle();
    m_set.appended(m_buffer.append(std::move(r)));
    if (m_set.shapes())
        reset(); // the row is hidden until it is listed
    else
        emit rowsReset();
    writeThroughIfUnbuffered(currentRow());
    afterMove();
}

void Cursor::appendRow(const QVariantList &values)
{
    // Values are set before the row is written, so an unbuffered table inserts it once.
    const Buffering mode = m_buffering;
    m_buffering = Buffering::OptimisticTable;
    try {
        append();
        for (int i = 0; i < values.size() && i < fieldCount(); ++i)
            setValue(i, values.at(i));
    } catch (...) {
        m_buffering = mode;
        revertCurrent();
        throw;
    }
    m_buffering = mode;
    writeThroughIfUnbuffered(currentRow());
}

void Cursor::deleteCurrent()
{
    currentForWrite();
    const int row = currentRow();
    m_buffer.markDeleted(row);
    m_set.deleted(row);
    emit rowsReset();
    writeThroughIfUnbuffered(row);
}

// ---- commit, revert --------------------------------------------------------------------------------

void Cursor::writeThroughIfUnbuffered(int row)
{
    if (m_buffering != Buffering::None)
        return;
    // Written at once, never over another workstation's change.
    const Result r = commitRows({row}, Overwrite::No);
    if (!r)
        throw Error(r);
}

Result Cursor::commitRows(const QVector<int> &rows, Overwrite overwrite)
{
    // Work tables are the session's own, in memory: their undo keeps them apart from the file's locks.
    const bool tracked = m_kind == CursorKind::DatabaseTable;
    // After a failed commit of a Whole transaction nothing is written until it is rolled back.
    if (m_session.m_failed && m_kind != CursorKind::WorkTable)
        return DataSession::failedWhole();
    RowBuffer::Committed done;
    Result r = m_buffer.commit(
        rows, overwrite, m_reader, m_session, tracked, tracked ? &m_session.changeJournal() : nullptr, &done);
    if (!r) {
        if (done.failed >= 0)
            r.row = Bookmark(m_buffer.row(done.failed).uid);
        return r;
    }
    if (!done.wrote)
        return r;
    if (m_session.transactionLevel() > 0)
        m_session.journal(this, done.saved);
    if (tracked)
        m_reader.committed(done.versionBefore, done.versionAfter);
    for (int i : std::as_const(done.retaken))
        emit rowChanged(m_set.ordinalOfRow(i));
    m_buffer.dropDeletedAppends(rows);
    return r;
}

Result Cursor::commit(Overwrite overwrite)
{
    return commitRows(m_buffer.pendingRows(), overwrite);
}

Result Cursor::commitCurrent(Overwrite overwrite)
{
    const int row = currentRow();
    if (row < 0)
        return Result::success();
    return commitRows({row}, overwrite);
}

void Cursor::restoreRows(const QVector<Row> &saved)
{
    m_buffer.restore(saved);
    reset();
}

void Cursor::revert()
{
    m_buffer.revertAll(m_reader);
    if (m_set.ghost() >= 0 && m_buffer.row(m_set.ghost()).purged)
        m_set.forgetGhost();
    reset();
}

void Cursor::revertCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (m_buffer.revertRow(row, m_reader) && m_set.ghost() == row)
        m_set.forgetGhost();
    reset();
}

} // namespace store
