// One open table of a session: record pointer, optimistic buffer of the whole table, commit and revert. The
// cursor is the public face; behind it three rooms it owns: the row buffer (rowbuffer.h), the row set and the
// pointer (rowset.h) and the reading of the table with its change detection (tablereader.h).
#pragma once

#include "store/cursortypes.h"
#include "store/engine.h"
#include "store/error.h"
#include "store/rowbuffer.h"
#include "store/rowset.h"
#include "store/schema.h"
#include "store/tablereader.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace store {

class Cursor;
class DataSession;

// Read access to one buffered row, for filters and tag keys.
class RowView
{
public:
    RowView(const Cursor &cursor, int row) : m_cursor(cursor), m_row(row) { }
    QVariant value(int field) const;
    QVariant value(const QString &field) const;

private:
    const Cursor &m_cursor;
    int m_row;
};

class Cursor : public QObject
{
    Q_OBJECT
public:
    ~Cursor() override;

    const QString &alias() const { return m_alias; }
    const QString &tableName() const { return m_def.name; }
    const TableDef &definition() const { return m_def; }
    CursorKind kind() const { return m_kind; }
    bool isDatabaseTable() const { return m_kind == CursorKind::DatabaseTable; }
    DataSession &session() const { return m_session; }

    // Fields. Names compare without regard to case; fieldName() reads a name back in capitals.
    int fieldCount() const { return int(m_def.fields.size()); }
    int fieldIndex(const QString &name) const; // -1 when missing
    QString fieldName(int field) const;
    const FieldDef &field(int field) const { return m_def.fields.at(field); }

    // Record pointer over the visible rows: stored and appended rows, less deleted ones, kept by the
    // filter and the relation's key range, in the order of the current tag.
    void goTop();
    void goBottom();
    void skip(int count = 1);
    void goToRecord(int recNo); // a record number as recNo() gives it; throws when there is none
    bool goToVisible(int ordinal); // 0-based position among the visible rows; false leaves the pointer at EOF
    bool bof() const;
    bool eof() const;
    int recNo() const; // the current row's record number (1-based, order of storage); count + 1 at EOF
    int recordCount() const; // visible rows
    int visibleOrdinal() const; // 0-based position of the current row among the visible rows, -1 when none

    // Fields of the current row.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    void setValue(int field, const QVariant &value);
    void setValue(const QString &field, const QVariant &value);
    QVariant oldValue(const QString &field) const; // as read (or as committed last by this session)
    QVariant storedValue(const QString &field) const; // as stored now in the database
    // The current row's stored text of a field whose stored form reads as no value of the field's type
    // (another tool wrote '20x2-03-05' in a date, '7 шт' or 2.5 in an integer, say), as it was read; the
    // field reads as empty then. Empty when the form reads as stored, when nothing (or only blanks) is
    // stored and once this session changed the field. A commit writes only the fields changed here, so
    // such a text stays stored until the field is changed.
    QString unreadableStored(int field) const;

    // Rows by identity. A bookmark names its row across re-reads; going to a row that is gone (deleted
    // here or elsewhere) fails with ChangedByOther and leaves the pointer where it was. A row that the
    // filter hides becomes current and is shown until the pointer moves.
    Bookmark bookmark() const; // the current row's; invalid at EOF
    Bookmark bookmarkAt(int ordinal) const; // a visible row's, as shown now
    Result goTo(const Bookmark &bookmark);

    // Visible rows by position, for grids.
    QVariant valueAt(int ordinal, int field) const;
    void setValueAt(int ordinal, int field, const QVariant &value);
    int recNoAt(int ordinal) const;

    // Buffer state.
    Buffering buffering() const { return m_buffering; }
    void setBuffering(Buffering mode); // switching off requires no pending changes
    RowState rowState() const;
    FieldState fieldState(int field) const;
    bool isCurrentDeleted() const;
    bool hasPendingChanges() const;
    int nextModified(int afterRecNo = 0) const; // record number of the next row with pending changes; 0 none

    // Appends a row with blank values (and its `code` in a register table) and makes it current.
    void append();
    void appendRow(const QVariantList &values); // append() and set the fields in order
    // Marks the current row deleted; it is hidden at once, but stays current until the pointer moves.
    void deleteCurrent();
    // Rows deleted here whose deletion is not committed yet, by bookmark, for a grid that keeps them shown
    // until the save. isPendingDeletion(): whether the row is one that the filter and the key range would
    // show, were it not deleted. goToDeleted() makes it current as deleteCurrent() leaves a row: hidden,
    // current until the pointer moves. undelete() takes the deletion back: the row returns with its values
    // and its pending edits as they were, and becomes current. Both fail with ChangedByOther on any other row.
    bool isPendingDeletion(const Bookmark &bookmark) const;
    Result goToDeleted(const Bookmark &bookmark);
    Result undelete(const Bookmark &bookmark);
    // A buffered row's value by bookmark, whatever its state; blank once the row is gone.
    QVariant valueOf(const Bookmark &bookmark, int field) const;

    // Writes every pending row in one transaction: deletions, then updates, then insertions; an update
    // writes only the fields changed in this session, and compares every field. Without
    // overwrite, a row whose stored values differ from those read, or that is no longer stored, fails with
    // ChangedByOther and nothing of the commit is kept; with it the row is overwritten. A failure names
    // its stage and its row.
    Result commit(Overwrite overwrite = Overwrite::No);
    Result commitCurrent(Overwrite overwrite = Overwrite::No); // the current row alone
    void revert(); // discards every pending row
    void revertCurrent();

    // Re-reads what is stored now: unmodified rows show other sessions' commits.
    void refresh();

    // A ranged cursor: only the rows of the range are loaded, checked for changes and shown; rows that leave
    // it elsewhere go as if deleted. Buffering, commit and conflicts are as for the whole table. Setting it
    // reads the range at once; DataSession::open() takes it before the first read. Nothing: the whole table.
    void setStoredRange(std::optional<StoredRange> range);
    const std::optional<StoredRange> &storedRange() const { return m_reader.range(); }

    // Filters, tags and key ranges.
    void setFilter(RowPredicate predicate); // an empty predicate clears it
    bool hasFilter() const { return m_set.hasFilter(); }
    void addTag(Tag tag);
    void setOrder(const QString &tagName); // empty: order of storage
    QString order() const { return m_set.order(); }
    bool seek(const QVariant &key); // on the current tag; false leaves the pointer at EOF
    void setKeyRange(std::optional<QVariant> key); // only rows whose current tag's key equals key
    void setKeyRange(const QString &tagName, std::optional<QVariant> key);

    // Rows in storage order for bulk readers (exports): every visible row's values.
    QList<QVariantList> visibleRows() const;

signals:
    void positionChanged();
    void rowChanged(int ordinal);
    void rowsReset(); // visible rows, their order or their number changed

private:
    friend class DataSession;
    friend class RowView;

    using Row = BufferedRow;

    Cursor(DataSession &session, QString alias, TableDef def, CursorKind kind);

    // The row set and the pointer: the moves check the table for changes first, and announce themselves.
    void reset(); // relist keeping the pointer, then announce rowsReset
    void afterMove();
    int currentRow() const { return m_set.currentRow(); } // a buffered row; -1 at BOF of an empty table or EOF
    int currentForWrite() const; // the current row; throws when there is none
    int pendingDeletion(const Bookmark &bookmark) const; // the row deleted here, not committed yet; -1 none
    const Tag *findTag(const QString &name) const { return m_set.findTag(name); }

    // Reading and writing: the reader says what to read, the buffer merges it with what is pending.
    void loadAll();
    void loadChanged(const QVector<RowId> &ids); // ascending
    void checkStored(bool throttled);
    // `ordinal`: the row's place among the visible rows when the caller knows it, else -1.
    void writeField(int row, int field, const QVariant &value, int ordinal = -1);
    void writeThroughIfUnbuffered(int row);
    Result commitRows(const QVector<int> &rows, Overwrite overwrite);
    void restoreRows(const QVector<Row> &saved);

    DataSession &m_session;
    QString m_alias;
    TableDef m_def;
    CursorKind m_kind;
    Buffering m_buffering = Buffering::None;
    TableReader m_reader; // the table on the session's engine, its range and the versions seen
    RowBuffer m_buffer; // the rows with their stored and pending values, and their commit
    RowSet m_set; // the visible rows over the buffer's rows, their order and the pointer
};

} // namespace store
