// The journal of changes: every row the program commits to a stored table, with when, who (the connection's
// writer), the table, the row's identity, the action and each field's value before and after, in stored forms.
// The commit writes an entry through the journal's own table store right after the row, inside the same
// transaction, so that a change and its entry stand or fall together. Writers of the file other than the
// store (the sqlite3 shell, psql) write no entries.
#pragma once

#include "store/engine.h"

#include <QDateTime>
#include <QVector>

#include <memory>

namespace store {

enum class JournalAction
{
    Insert,
    Update,
    Delete
};

// One field of an entry, in stored forms: an insert gives its values (`before` empty), a deletion its last
// values (`after` empty), an update the fields whose value it changed.
struct JournalField
{
    QString field;
    QVariant before, after;
};

struct JournalEntry
{
    RowId id = 0; // the entry's own identity: entries of one commit share `at` and follow it
    QDateTime at;
    Writer writer;
    QString table;
    RowId row = 0;
    JournalAction action = JournalAction::Insert;
    QVector<JournalField> fields;
};

class ChangeJournal
{
public:
    // The store's table of the journal, defined on every database beside the nine tables.
    static const TableDef &table();
    // The stored names of the actions: "insert", "update", "delete"; false when `name` is none of them.
    static QString actionName(JournalAction action);
    static bool actionOf(const QString &name, JournalAction *action);
    // The fields' text as stored, and back.
    static QString fieldsText(const QVector<JournalField> &fields);
    static QVector<JournalField> fieldsOf(const QString &text);
    // Entries from stored values of the journal's table, in its field order.
    static JournalEntry entryOf(const QVector<QVariant> &values);
    // The stored entries in the order they were written: every one, those of a table, or those of one row of it.
    static QVector<JournalEntry> entries(Engine &engine, const QString &table = {}, RowId row = 0);

    explicit ChangeJournal(Engine &engine) : m_engine(engine) { }
    ChangeJournal(const ChangeJournal &) = delete;
    ChangeJournal &operator=(const ChangeJournal &) = delete;

    // The text of a row's key group `group` (0 or 1 of its table's journalKeys) from the row's stored values in
    // field order; empty when the table has no such group.
    static QString keyOf(const TableDef &def, int group, const QVariantList &stored);
    // The same from the key fields' stored values alone, in the group's order.
    static QString keyText(const QVariantList &keyValues);
    // The entries of a table whose key group `group` holds `key`, in the order they were written: a range of
    // the journal's index of that group, whatever the journal's size.
    static QVector<JournalEntry> entriesOfKey(Engine &engine, const QString &table, int group, const QString &key);

    // Starts the entries of one commit: they all take this moment. Entries of an earlier commit that were not
    // written are dropped.
    void begin();
    // Adds the entry of one row to the commit's.
    Result write(const QString &table, RowId row, JournalAction action, const QVector<JournalField> &fields);
    // The same with the row's key groups, from its stored values after the change (before it, for a deletion).
    Result write(const TableDef &def, RowId row, JournalAction action, const QVector<JournalField> &fields,
        const QVariantList &rowStored);
    // Writes the commit's entries inside its open transaction, in as few statements as the engine allows, so that
    // a commit of many rows costs the journal one statement or a few; a failure fails the commit.
    Result flush();

private:
    Engine &m_engine;
    std::unique_ptr<TableStore> m_store; // made at the first entry, its inserts prepared once
    QVector<QVariantList> m_pending; // the commit's entries, in stored values, until flush()
    Writer m_writer;
    QString m_at;

    Result insertEntry(const QString &table, RowId row, JournalAction action, const QVector<JournalField> &fields,
        const QVariant &key1, const QVariant &key2);
};

} // namespace store
