// The commit of the row buffer in its named stages: deletions, then updates, then insertions, inside one
// transaction (or a savepoint of the one open), each stored row compared first with what it was read as.
#include "store/changejournal.h"
#include "store/changelimits.h"
#include "store/datasession.h"
#include "store/memorytable.h"
#include "store/rowbuffer.h"
#include "store/tablereader.h"

namespace store {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    return compareKeys(a, b) == 0;
}

CommitStage stageOf(const BufferedRow &row)
{
    if (row.state == RowState::Deleted)
        return CommitStage::Deletion;
    return row.id == 0 ? CommitStage::Insertion : CommitStage::Update;
}

} // namespace

Result RowBuffer::writeRow(BufferedRow &row, Overwrite overwrite, TableReader &reader,
    QHash<int, QString> *unreadableLeft, ChangeJournal *journal)
{
    TableStore &s = reader.store();
    auto insert = [&]() -> Result {
        QVariantList stored;
        stored.reserve(fieldCount());
        for (int i = 0; i < fieldCount(); ++i)
            stored << toStored(m_def.fields.at(i), row.values.at(i));
        Result r = s.insert(stored, &row.id);
        if (!r || !journal)
            return r;
        QVector<JournalField> fields;
        fields.reserve(fieldCount());
        for (int i = 0; i < fieldCount(); ++i)
            fields.append({m_def.fields.at(i).name, QVariant(), stored.at(i)});
        return journal->write(m_def, row.id, JournalAction::Insert, fields, stored);
    };
    // A stored value as it was: the stored text of one that reads as no value of its type.
    auto storedBefore = [&](const QVector<QVariant> &stored, int i) {
        auto odd = unreadableLeft->constFind(i);
        return odd != unreadableLeft->cend() ? QVariant(*odd) : toStored(m_def.fields.at(i), stored.at(i));
    };

    if (row.id == 0)
        return row.state == RowState::Deleted ? Result::success() : insert();

    bool found = false;
    const QVector<QVariant> stored = reader.fetch(row.id, &found, unreadableLeft);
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
    if (row.state == RowState::Deleted) {
        if (!found)
            return Result::success();
        Result r = s.remove(row.id);
        if (!r || !journal)
            return r;
        QVector<JournalField> fields;
        QVariantList last;
        fields.reserve(fieldCount());
        for (int i = 0; i < fieldCount(); ++i) {
            last << storedBefore(stored, i);
            fields.append({m_def.fields.at(i).name, last.last(), QVariant()});
        }
        return journal->write(m_def, row.id, JournalAction::Delete, fields, last);
    }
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
    Result r = s.update(row.id, written, values);
    if (!r || !journal)
        return r;
    QVector<JournalField> fields;
    QVariantList now; // the row as stored after the update: what its keys are taken from
    for (int i = 0, k = 0; i < fieldCount(); ++i) {
        if (written.at(i) != '1') {
            now << storedBefore(stored, i);
            continue;
        }
        const QVariant &after = values.at(k++);
        now << after;
        if (!unreadableLeft->contains(i) && sameValue(stored.at(i), row.values.at(i)))
            continue; // written, but to the value it held
        fields.append({m_def.fields.at(i).name, storedBefore(stored, i), after});
    }
    return fields.isEmpty() ? r : journal->write(m_def, row.id, JournalAction::Update, fields, now);
}

Result RowBuffer::commit(const QVector<int> &rows, Overwrite overwrite, TableReader &reader, DataSession &session,
    bool tracked, ChangeJournal *journal, Committed *done)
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
    if (pending.isEmpty()) {
        dropDeletedAppends(rows);
        return Result::success();
    }

    // Where the commit's writes are undone when a row fails: in the work table's own undo; in a transaction of
    // the commit's own; in a savepoint of the transaction open; or, in a Whole transaction, with all of it.
    enum class Scope
    {
        Memory,
        Own,
        Savepoint,
        Whole
    };
    Engine &engine = session.engine();
    MemoryUndo &memory = session.m_workUndo;
    const Scope scope = reader.memory()              ? Scope::Memory
        : tracked && session.transactionLevel() == 0 ? Scope::Own
        : session.commitsWhole()                     ? Scope::Whole
                                                     : Scope::Savepoint;
    const QString savepoint = QStringLiteral("cursor_commit");
    qsizetype mark = 0;
    switch (scope) {
    case Scope::Memory:
        mark = memory.open();
        break;
    case Scope::Own:
        if (Result r = engine.beginWrite(); !r)
            return r;
        session.ownWriteBegins();
        break;
    case Scope::Savepoint:
        if (Result r = engine.savepoint(savepoint); !r)
            return r;
        break;
    case Scope::Whole:
        session.m_wroteWhole = true;
        break;
    }

    QVector<BufferedRow> saved;
    saved.reserve(pending.size());
    for (int i : std::as_const(pending))
        saved.append(m_rows.at(i));

    auto undo = [&] {
        switch (scope) {
        case Scope::Memory:
            memory.undo(mark);
            memory.close();
            break;
        case Scope::Own:
            engine.rollback();
            session.ownWriteEnds();
            break;
        case Scope::Savepoint:
            engine.rollbackTo(savepoint);
            engine.release(savepoint);
            session.forgetVersions();
            break;
        case Scope::Whole:
            session.wholeFailed();
            break;
        }
        for (int k = 0; k < pending.size(); ++k)
            m_rows[pending.at(k)] = saved.at(k);
    };

    qint64 versionBefore = 0, versionAfter = 0;
    QHash<int, QHash<int, QString>> unreadableLeft; // by row: stored texts that read as no value of their type
    try {
        // Under the lock: a version the session read since it took the lock is still the table's.
        if (tracked)
            versionBefore = session.tableVersion(m_def.name);
        if (journal)
            journal->begin();
        for (int i : std::as_const(pending)) {
            const CommitStage stage = stageOf(m_rows.at(i));
            Result r = writeRow(m_rows[i], overwrite, reader, &unreadableLeft[i], journal);
            if (!r) {
                r.stage = stage;
                done->failed = i;
                undo();
                return r;
            }
        }
        if (journal) {
            if (Result r = journal->flush(); !r) {
                undo();
                return r;
            }
        }
        if (tracked) {
            // The version after the writes and the log's extent in one read; the log is pruned only once it
            // holds more than it keeps.
            const LogState log = engine.logState(m_def.name);
            versionAfter = log.version;
            session.noteVersion(m_def.name, versionAfter);
            if (log.entries() > changelog::KeptEntries)
                engine.pruneChanges();
        }
    } catch (...) {
        // An unexpected failure goes to the error handler, but the lock and the half-written rows go first.
        undo();
        throw;
    }
    Result ended = Result::success();
    if (scope == Scope::Memory)
        memory.close();
    else if (scope == Scope::Own)
        ended = engine.commit();
    else if (scope == Scope::Savepoint)
        ended = engine.release(savepoint);
    if (!ended) {
        undo();
        return ended;
    }
    if (scope == Scope::Own)
        session.ownWriteEnds();

    QVector<int> retaken;
    for (int k = 0; k < pending.size(); ++k) {
        const int i = pending.at(k);
        BufferedRow &r = m_rows[i];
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
    done->wrote = true;
    done->saved = std::move(saved);
    done->versionBefore = versionBefore;
    done->versionAfter = versionAfter;
    done->retaken = std::move(retaken);
    return Result::success();
}

void RowBuffer::dropDeletedAppends(const QVector<int> &rows)
{
    for (int i : rows) {
        if (i >= 0 && i < m_rows.size() && !m_rows.at(i).purged && m_rows.at(i).state == RowState::Deleted
            && m_rows.at(i).id == 0) {
            m_rows[i].purged = true;
            m_pending.erase(i);
        }
    }
}

} // namespace store
