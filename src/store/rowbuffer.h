// The row buffer of a cursor: every row read or appended, with its values as read and as buffered, the rows
// with pending changes, appends, deletions and reverts, the merge of what the reader reads again with what is
// pending, and the commit in its named stages with the conflict comparison (rowbuffercommit.cpp). It knows
// nothing of which rows are shown or where the pointer stands: the cursor tells it the rows.
#pragma once

#include "store/cursortypes.h"
#include "store/engine.h"

#include <QHash>
#include <QPair>
#include <QVector>

#include <set>

namespace store {

class ChangeJournal;
class DataSession;
class TableReader;

struct BufferedRow
{
    RowId id = 0; // 0: appended, not stored yet
    quint64 uid = 0; // identity within the cursor, kept across re-reads
    RowState state = RowState::Unchanged;
    bool purged = false; // a deletion that has been committed: the row takes part in nothing
    QVector<QVariant> read; // values as read, or as this session committed them last
    QVector<QVariant> values; // buffered values
    QVector<bool> changed; // fields set since read or append
};

// The row of an identity within the cursor; -1 when none.
inline int rowOfUid(const QVector<BufferedRow> &rows, quint64 uid)
{
    if (uid == 0)
        return -1;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).uid == uid)
            return i;
    }
    return -1;
}

class RowBuffer
{
public:
    explicit RowBuffer(const TableDef &def) : m_def(def) { }
    RowBuffer(const RowBuffer &) = delete;
    RowBuffer &operator=(const RowBuffer &) = delete;

    // The rows: read in storage order first, then those kept or appended since. A row keeps its index until
    // the table is read again.
    const QVector<BufferedRow> &rows() const { return m_rows; }
    const BufferedRow &row(int row) const { return m_rows.at(row); }
    int size() const { return int(m_rows.size()); }
    int rowOfId(RowId id) const; // -1 when not buffered
    int rowOfUid(quint64 uid) const { return store::rowOfUid(m_rows, uid); }
    int rowOfRecNo(int recNo) const; // -1 when there is no such row or it is gone
    // A stored text of the row's field that reads as no value of its type, as read; empty once changed here.
    QString unreadable(int row, int field) const;

    // Pending changes.
    static bool isPending(const BufferedRow &r); // a row whose commit has something to write
    int nextModified(int afterRecNo) const; // record number of the next row with pending changes; 0 none
    QVector<int> pendingRows() const { return QVector<int>(m_pending.cbegin(), m_pending.cend()); }

    // Edits. write() gives false when the field holds the value already.
    bool write(int row, int field, const QVariant &value);
    BufferedRow blankRow(); // a new row with blank values and its own identity, not buffered yet
    int append(BufferedRow row); // its values become those it was appended with
    void markDeleted(int row);
    quint64 undelete(int row); // the row's identity
    // Reverting: a stored row takes the values it was read with and is read again at the next check; an
    // append vanishes (revertRow() gives true then).
    void revertAll(TableReader &reader);
    bool revertRow(int row, TableReader &reader);
    // Rows as a commit inside a transaction saved them, pending again once the transaction rolled back.
    void restore(const QVector<BufferedRow> &saved);

    // Reading again. readWhole(): rows with pending changes keep their buffer, and `keepUid` (a deleted row
    // still current) its place. readAgain(): the rows of `ids` (ascending) as stored now; false when nothing
    // changed, `relaid` true when rows came or went, so that their indexes changed.
    void readWhole(TableReader &reader, quint64 keepUid);
    bool readAgain(const QVector<RowId> &ids, TableReader &reader, int keepRow, bool *relaid);

    // The commit of `rows` in its stages, deletions, then updates, then insertions, in one transaction or
    // savepoint: nothing of it is kept when a row fails. `done` tells what was written, or which row failed.
    struct Committed
    {
        bool wrote = false; // false: nothing pending among the rows, nothing was begun
        QVector<BufferedRow> saved; // the written rows as they were before
        qint64 versionBefore = 0, versionAfter = 0; // the table's version around the writes, when tracked
        QVector<int> retaken; // rows that took what another user stored, when overwriting
        int failed = -1; // on failure, the row that failed its stage; -1 when the transaction did
    };
    // A `journal`, when given, takes an entry of every row written, inside the same transaction. On the
    // session's connection: in a transaction of its own outside one, else inside the session's; a work table in
    // memory in a scope of the session's undo of them.
    Result commit(const QVector<int> &rows, Overwrite overwrite, TableReader &reader, DataSession &session,
        bool tracked, ChangeJournal *journal, Committed *done);
    // An append deleted again has nothing to write: once the commit is done it is gone like the others.
    void dropDeletedAppends(const QVector<int> &rows);

private:
    int fieldCount() const { return int(m_def.fields.size()); }
    // `unreadableLeft` receives the stored texts that read as no value of their type, as TableReader::fetch()
    // gives them.
    Result writeRow(BufferedRow &row, Overwrite overwrite, TableReader &reader, QHash<int, QString> *unreadableLeft,
        ChangeJournal *journal);
    void forgetUnreadable(RowId id);
    void relistPending(); // after the rows were read again: their indexes changed

    const TableDef &m_def;
    QVector<BufferedRow> m_rows;
    quint64 m_nextUid = 1;
    int m_sorted = 0; // the leading rows, in storage order
    // Stored texts that read as no value of their field's type, by id and field: few or none, so an empty hash
    // costs nothing.
    QHash<QPair<RowId, int>, QString> m_unreadable;
    // Rows that may hold pending changes, by index, so that a commit, a revert or a look for the next
    // modified row walks them alone rather than every buffered row.
    std::set<int> m_pending;
};

} // namespace store
