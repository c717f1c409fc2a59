// The reading room of a cursor: its table on the session's engine, read whole or as a range of one of its
// indexes, rows fetched again by identity, and the versions seen when the rows were read, from which it tells
// what another commit changed since. It holds no rows: the row buffer merges what it reads.
#pragma once

#include "store/cursortypes.h"
#include "store/engine.h"

#include <QSet>

#include <memory>
#include <optional>

namespace store {

class DataSession;
class MemoryTable;

class TableReader
{
public:
    TableReader(DataSession &session, const TableDef &def, CursorKind kind);
    ~TableReader();
    TableReader(const TableReader &) = delete;
    TableReader &operator=(const TableReader &) = delete;

    TableStore &store() const; // made at its first use
    MemoryTable *memory() const; // a work table's rows in memory; null for any other table

    // The stored range: only its rows are read and checked. useRange() throws when the table has no such index.
    void useRange(std::optional<StoredRange> range);
    const std::optional<StoredRange> &range() const { return m_range; }
    bool inRange(const QVector<QVariant> &values) const;

    // The table whole, or the range's rows, in identity order.
    std::unique_ptr<StoredRows> readWhole() const;
    // `unreadable`, when given, receives the stored texts of the fields that read as no value of their type.
    QVector<QVariant> fetch(RowId id, bool *found, QHash<int, QString> *unreadable = nullptr) const;

    // What was seen when the rows were read: taken before a whole read, kept once it is done.
    struct Seen
    {
        qint64 foreign = 0; // the session's count of foreign changes
        qint64 local = 0; // the session's count of its own commits to this table
        qint64 version = 0; // the table's version
    };
    Seen seenNow() const;
    void readWholeAt(const Seen &seen); // also forgets the rows marked to read again

    // What to read since the rows were read: nothing, the table whole, or the rows in `ids` (ascending).
    enum class Change
    {
        None,
        Whole,
        Rows
    };
    // `buffered`: how many rows the buffer holds, beyond a quarter of which a whole read is cheaper.
    Change check(bool throttled, qsizetype buffered, QVector<RowId> *ids);
    void readAgain(RowId id) { m_refetch.insert(id); } // at the next check, whatever the versions say
    // After a commit of this session to the table: `before` and `after` its version around the commit.
    void committed(qint64 before, qint64 after);
    void sawLocalCommits(); // the session counted commits of its own to the table: already in the buffer
    void forgetVersion() { m_seenVersion = -1; } // the next check reads the table whole

private:
    bool tracked() const { return m_kind == CursorKind::DatabaseTable; }

    DataSession &m_session;
    const TableDef &m_def;
    CursorKind m_kind;
    mutable std::unique_ptr<TableStore> m_store;
    std::optional<StoredRange> m_range;
    // The range as field numbers and stored values: equal fields, then the bounded field (-1 when none).
    StoredBounds m_bounds;
    qint64 m_seenForeign = 0;
    qint64 m_seenLocal = 0;
    qint64 m_seenVersion = -1; // -1: read it whole
    // Reverted rows hold values read before a re-read: the next check reads them again.
    QSet<RowId> m_refetch;
};

} // namespace store
