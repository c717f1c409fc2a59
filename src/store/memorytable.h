// The session's work tables, held in memory by the store itself whatever the engine: a work table is the
// session's own and no statement of the engine reads it, so filling, reading and committing one costs no
// statement (on a server no round trip) and a lost connection loses none of it. Rows keep the stored forms
// of the file, read back through the same rules of stored forms as a table of the file, so that a cursor
// over a work table behaves as over a stored one. A transaction of the session, a savepoint in it and a
// commit of a work table undo what they wrote here as the engine undoes what they wrote to the file.
#pragma once

#include "store/engine.h"

#include <map>
#include <optional>
#include <vector>

namespace store {

class MemoryTable;

// What the writes to the session's work tables replaced, while a scope that may be undone is open: a
// transaction of the session, a savepoint in it, the commit of one work table. Once no scope is open the
// writes are final and nothing is kept.
class MemoryUndo
{
public:
    MemoryUndo() = default;
    MemoryUndo(const MemoryUndo &) = delete;
    MemoryUndo &operator=(const MemoryUndo &) = delete;

    // Opens a scope; the mark names what was written before it.
    qsizetype open();
    // Puts back what was written since the mark; the scope stays open.
    void undo(qsizetype mark);
    void close();
    bool recording() const { return m_open > 0; }

    // A row of `table` about to be written: what it held (nothing when it was not stored).
    void note(MemoryTable *table, RowId id, const std::optional<QVariantList> &before);
    void forget(const MemoryTable *table); // the table is gone

private:
    struct Entry
    {
        MemoryTable *table;
        RowId id;
        std::optional<QVariantList> before;
    };
    std::vector<Entry> m_entries;
    int m_open = 0;
};

class MemoryTable final : public TableStore
{
public:
    // `def` is the cursor's, which outlives its table.
    MemoryTable(const TableDef &def, MemoryUndo &undo);
    ~MemoryTable() override;

    // Rows of a new table, in stored forms, given identities in their order; nothing to undo.
    void fill(const QList<QVariantList> &stored);
    // Every row with its identity, in identity order, for a copy of the table into the engine.
    QVector<CopiedRow> copiedRows() const;

    std::unique_ptr<StoredRows> read(const StoredBounds *bounds) override;
    bool fetch(RowId id, QVector<QVariant> &values, QHash<int, QString> *unreadable) override;
    Result insert(const QVariantList &stored, RowId *id) override;
    Result update(RowId id, const QByteArray &written, const QVariantList &stored) override;
    Result remove(RowId id) override;
    Result insertCopied(const QVector<CopiedRow> &rows) override;

private:
    friend class MemoryUndo;
    void put(RowId id, const std::optional<QVariantList> &row); // as the undo puts a row back
    void write(RowId id, std::optional<QVariantList> row);

    const TableDef &m_def;
    MemoryUndo &m_undo;
    std::map<RowId, QVariantList> m_rows;
    RowId m_next = 1; // never given twice, as the engines' identities grow with insertion
};

// Stored values in the order SQLite gives them: NULL first, then numbers, then texts.
int compareStoredForms(const QVariant &a, const QVariant &b);

// A stored form read as the field's type, by the rules every engine's decoder keeps: a form that reads as no
// value of the type reads as empty and puts its text into `unreadable`, when given.
QVariant decodeHeld(const FieldDef &field, const QVariant &stored, QString *unreadable);

} // namespace store
