// The row buffer of a cursor: pending rows by state, append and delete, revert, and the commit in its named
// stages (deletions, then updates, then insertions) with the conflict comparison, inside one transaction.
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
    const Row &r = m_rows.at(row);
    return r.purged ? RowState::Deleted : r.state;
}

FieldState Cursor::fieldState(int field) const
{
    const int row = currentRow();
    if (row < 0)
        return FieldState::Unchanged;
    const Row &r = m_rows.at(row);
    const bool changed = field < r.changed.size() && r.changed.at(field);
    if (r.id == 0)
        return changed ? FieldState::AppendedChanged : FieldState::AppendedUnchanged;
    return changed ? FieldState::Changed : FieldState::Unchanged;
}

bool Cursor::isCurrentDeleted() const
{
    const int row = currentRow();
    return row >= 0 && (m_rows.at(row).state == RowState::Deleted || m_rows.at(row).purged);
}

bool Cursor::isPending(const Row &r)
{
    if (r.purged || r.state == RowState::Unchanged)
        return false;
    return !(r.state == RowState::Deleted && r.id == 0); // an append deleted again: nothing to write
}

bool Cursor::hasPendingChanges() const
{
    return nextModified(0) != 0;
}

int Cursor::nextModified(int afterRecNo) const
{
    for (auto it = m_pending.lower_bound(std::max(0, afterRecNo)); it != m_pending.end(); ++it) {
        if (*it < m_rows.size() && isPending(m_rows.at(*it)))
            return *it + 1;
    }
    return 0;
}

void Cursor::relistPending()
{
    m_pending.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        if (!r.purged && r.state != RowState::Unchanged)
            m_pending.insert(m_pending.end(), i);
    }
}

// ---- append, delete --------------------------------------------------------------------------------

void Cursor::append()
{
    Row r;
    r.uid = m_nextUid++;
    r.state = RowState::Appended;
    r.values.reserve(fieldCount());
    for (const FieldDef &f : m_def.fields)
        r.values.append(blankValue(f));
    if (m_def.assignsCode) {
        const int code = m_def.fieldIndex(QStringLiteral("code"));
        if (code >= 0)
            r.values[code] = QVariant(m_session.nextCode(m_def.name));
    }
    r.read = r.values;
    m_set.settle();
    m_rows.append(std::move(r));
    m_pending.insert(int(m_rows.size()) - 1);
    m_set.appended(int(m_rows.size()) - 1);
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
    Row &r = currentForWrite();
    const int row = currentRow();
    r.state = RowState::Deleted;
    m_pending.insert(row);
    m_set.deleted(row);
    emit rowsReset();
    writeThroughIfUnbuffered(row);
}

namespace {

CommitStage stageOf(const auto &row)
{
    if (row.state == RowState::Deleted)
        return CommitStage::Deletion;
    return row.id == 0 ? CommitStage::Insertion : CommitStage::Update;
}

} // namespace

Result Cursor::writeRow(Row &row, Overwrite overwrite, QHash<int, QString> *unreadableLeft)
{
    TableStore &s = m_reader.store();
    auto insert = [&]() -> Result {
        QVariantList stored;
        stored.reserve(fieldCount());
        for (int i = 0; i < fieldCount(); ++i)
            stored << toStored(m_def.fields.at(i), row.values.at(i));
        return s.insert(stored, &row.id);
    };

    if (row.id == 0)
        return row.state == RowState::Deleted ? Result::success() : insert();

    bool found = false;
    const QVector<QVariant> stored = m_reader.fetch(row.id, &found, unreadableLeft);
    if (overwrite == Overwrite::No) {
        // A row removed elsewhere is a conflict too; NULL equals only NULL.
        // A value that reads as empty compares by its stored text: another tool's '8 шт' over the '7 шт'
        // read here is a change too.
        bool same = found;
        for (int i = 0; same && i < fieldCount(); ++i)
            same = sameValue(stored.at(i), row.read.at(i))
                && m_unreadable.value({row.id, i}) == unreadableLeft->value(i);
        if (!same)
            return Result::failure(ChangedByOther, {}, QStringLiteral("%1 row %2").arg(m_def.name).arg(row.id));
    }
    if (row.state == RowState::Deleted)
        return found ? s.remove(row.id) : Result::success();
    if (!found)
        return insert(); // overwriting a row that another user removed stores it again

    // Only the fields changed here are written. When overwriting, what another user stored in the other
    // fields stays, and the buffer takes it.
    QByteArray written(fieldCount(), '0');
    QVariantList values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (i < row.changed.size() && row.changed.at(i)) {
            written[i] = '1';
            values << toStored(m_def.fields.at(i), row.values.at(i));
        } else if (overwrite == Overwrite::Yes) {
            row.values[i] = stored.at(i);
        }
    }
    if (values.isEmpty())
        return Result::success();
    return s.update(row.id, written, values);
}

Result Cursor::commitRows(const QVector<int> &rows, Overwrite overwrite)
{
    // Deletions first, then updates, then insertions: a name freed by a deletion or a rename can be taken
    // by another row of the same commit.
    QVector<int> pending;
    for (CommitStage stage : {CommitStage::Deletion, CommitStage::Update, CommitStage::Insertion}) {
        for (int i : rows) {
            if (i >= 0 && i < m_rows.size() && isPending(m_rows.at(i)) && stageOf(m_rows.at(i)) == stage)
                pending.append(i);
        }
    }
    // An append deleted again has nothing to write: once the commit is done it is gone like the others.
    const auto dropDeletedAppends = [&] {
        for (int i : rows) {
            if (i >= 0 && i < m_rows.size() && !m_rows.at(i).purged && m_rows.at(i).state == RowState::Deleted
                && m_rows.at(i).id == 0) {
                m_rows[i].purged = true;
                m_pending.erase(i);
            }
        }
    };
    if (pending.isEmpty()) {
        dropDeletedAppends();
        return Result::success();
    }

    Engine &engine = m_session.engine();
    // Work tables are the session's own: a savepoint keeps them apart from the file's locks.
    const bool tracked = m_kind == CursorKind::DatabaseTable;
    const bool ownTransaction = tracked && m_session.transactionLevel() == 0;
    const QString savepoint = QStringLiteral("cursor_commit");
    if (Result r = ownTransaction ? engine.beginWrite() : engine.savepoint(savepoint); !r)
        return r;

    QVector<Row> saved;
    saved.reserve(pending.size());
    for (int i : std::as_const(pending))
        saved.append(m_rows.at(i));

    auto undo = [&] {
        if (ownTransaction) {
            engine.rollback();
        } else {
            engine.rollbackTo(savepoint);
            engine.release(savepoint);
        }
        for (int k = 0; k < pending.size(); ++k)
            m_rows[pending.at(k)] = saved.at(k);
    };

    qint64 versionBefore = 0, versionAfter = 0;
    QHash<int, QHash<int, QString>> unreadableLeft; // by row: stored texts that read as no value of their type
    try {
        if (tracked)
            versionBefore = engine.tableVersion(m_def.name);
        for (int i : std::as_const(pending)) {
            const CommitStage stage = stageOf(m_rows.at(i));
            Result r = writeRow(m_rows[i], overwrite, &unreadableLeft[i]);
            if (!r) {
                r.stage = stage;
                r.row = Bookmark(m_rows.at(i).uid);
                undo();
                return r;
            }
        }
        if (tracked) {
            versionAfter = engine.tableVersion(m_def.name);
            engine.pruneChanges();
        }
    } catch (...) {
        // An unexpected failure goes to the error handler, but the lock and the half-written rows go first.
        undo();
        throw;
    }
    if (Result r = ownTransaction ? engine.commit() : engine.release(savepoint); !r) {
        undo();
        return r;
    }

    QVector<int> retaken;
    for (int k = 0; k < pending.size(); ++k) {
        const int i = pending.at(k);
        Row &r = m_rows[i];
        if (r.state == RowState::Deleted) {
            r.purged = true;
            forgetUnreadable(r.id);
        } else if (saved.at(k).id != 0) {
            // What this session wrote reads as written; the other fields hold what was stored before.
            forgetUnreadable(r.id);
            const QHash<int, QString> &left = unreadableLeft[i];
            for (auto it = left.cbegin(); it != left.cend(); ++it) {
                if (!(it.key() < r.changed.size() && r.changed.at(it.key())))
                    m_unreadable.insert({r.id, it.key()}, *it);
            }
            // When overwriting, the fields left alone took what another user stored: it is shown.
            if (r.values != saved.at(k).values)
                retaken.append(i);
        }
        r.state = RowState::Unchanged;
        r.read = r.values;
        r.changed.clear();
        m_pending.erase(i);
    }
    if (m_session.transactionLevel() > 0)
        m_session.journal(this, saved);
    if (tracked)
        m_reader.committed(versionBefore, versionAfter);
    for (int i : std::as_const(retaken))
        emit rowChanged(m_set.ordinalOfRow(i));
    dropDeletedAppends();
    return Result::success();
}

Result Cursor::commit(Overwrite overwrite)
{
    return commitRows(QVector<int>(m_pending.cbegin(), m_pending.cend()), overwrite);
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
    for (const Row &s : saved) {
        int at = rowOfUid(m_rows, s.uid);
        if (at >= 0) {
            m_rows[at] = s;
        } else {
            m_rows.append(s);
            at = int(m_rows.size()) - 1;
        }
        m_pending.insert(at);
    }
    reset();
}

void Cursor::revert()
{
    for (int i : std::as_const(m_pending)) {
        Row &r = m_rows[i];
        if (r.purged || r.state == RowState::Unchanged)
            continue;
        if (r.id == 0) {
            r.purged = true; // an append that was never stored simply vanishes
            continue;
        }
        r.values = r.read;
        r.state = RowState::Unchanged;
        r.changed.clear();
        m_reader.readAgain(r.id);
    }
    m_pending.clear();
    if (m_set.ghost() >= 0 && m_rows.at(m_set.ghost()).purged)
        m_set.forgetGhost();
    reset();
}

void Cursor::revertCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    Row &r = m_rows[row];
    if (r.id == 0) {
        r.purged = true;
        if (m_set.ghost() == row)
            m_set.forgetGhost();
    } else if (!r.purged && r.state != RowState::Unchanged) {
        r.values = r.read;
        r.state = RowState::Unchanged;
        r.changed.clear();
        m_reader.readAgain(r.id);
    }
    m_pending.erase(row);
    reset();
}

} // namespace store
