// The row set of a cursor: which buffered rows are visible and in what order (filter, key range, tags and the
// current order), and the record pointer over them, kept by identity while the rows change. It reads the rows
// and never changes them; announcing what changed is the cursor's.
#pragma once

#include "store/cursortypes.h"
#include "store/rowbuffer.h"
#include "store/schema.h"

#include <QList>
#include <QVector>

#include <optional>

namespace store {

class Cursor;

class RowSet
{
public:
    RowSet(const Cursor &cursor, const QVector<BufferedRow> &rows) : m_cursor(cursor), m_rows(rows) { }
    RowSet(const RowSet &) = delete;
    RowSet &operator=(const RowSet &) = delete;

    // Filters, tags and key ranges. Changing one takes effect at the next listing.
    void setFilter(RowPredicate predicate) { m_filter = std::move(predicate); }
    bool hasFilter() const { return bool(m_filter); }
    bool addTag(Tag tag); // true when it replaced a tag of that name
    const Tag *findTag(const QString &name) const;
    const Tag *orderTag() const { return m_order.isEmpty() ? nullptr : findTag(m_order); }
    void setOrder(const QString &tagName) { m_order = tagName; }
    const QString &order() const { return m_order; }
    void setKeyRange(const QString &tagName, std::optional<QVariant> key);
    // Whether anything decides which rows show and where, beyond storage order.
    bool shapes() const { return m_filter || m_range || !m_order.isEmpty(); }
    bool passes(int row, bool deletedToo = false) const; // deletedToo: as if the row were not deleted
    QVariant tagKey(const Tag &tag, int row) const;
    int placeOf(int row) const; // where a hidden row would stand among the visible rows

    // Listing. Every change of the rows lists the visible rows again at once; the accessors only read what
    // is listed.
    struct Anchor // the pointer by identity, to be found again after the rows change
    {
        quint64 current = 0;
        quint64 ghost = 0;
        bool atEnd = false;
        int pos = 0;
    };
    Anchor anchor() const;
    void relist(const Anchor &anchor, bool pinCurrent);
    void relist() { relist(anchor(), false); } // keeping the pointer
    void settle(); // before a move: rows kept only while current, or edited out of order, take their place
    void edited() // a row was written: it may no longer pass or be in order
    {
        if (shapes())
            m_stale = true;
    }

    // The visible rows and the pointer.
    const QVector<int> &visible() const { return m_visible; } // indexes into the rows, in order
    int size() const { return int(m_visible.size()); }
    int rowAt(int ordinal) const { return m_visible.at(ordinal); }
    int ordinalOf(int row) const { return int(m_visible.indexOf(row)); }
    quint64 uidAt(int ordinal) const // 0 when there is no such visible row
    {
        return ordinal >= 0 && ordinal < m_visible.size() ? m_rows.at(m_visible.at(ordinal)).uid : 0;
    }
    int currentRow() const // index into the rows; -1 at BOF of an empty table or at EOF
    {
        if (m_ghost >= 0)
            return m_ghost;
        return m_pos < m_visible.size() ? m_visible.at(m_pos) : -1;
    }
    int visibleOrdinal() const
    {
        if (m_ghost >= 0)
            return -1;
        return m_pos < m_visible.size() ? m_pos : -1;
    }
    int ordinalOfRow(int row) const { return row == currentRow() ? visibleOrdinal() : ordinalOf(row); }
    bool bof() const { return m_bof || (m_ghost < 0 && m_visible.isEmpty()); }
    bool eof() const { return m_ghost < 0 && m_pos >= m_visible.size(); }
    int ghost() const { return m_ghost; } // a hidden row that stays current until the pointer moves; -1 none
    void forgetGhost() { m_ghost = -1; }

    // Moves of the pointer.
    void top();
    void bottom();
    void step(int count); // settles the rows too
    void pointAt(int ordinal); // a visible row
    bool pointAtUid(quint64 uid); // false leaves the pointer at EOF
    bool seek(const Tag &tag, const QVariant &key); // the first visible row with the key; false at EOF
    void pointAtHidden(int row); // a row that is not shown stays current where it would stand
    void appended(int row); // a new row becomes current: shown at the end, or hidden until it is listed
    void deleted(int row); // the current row leaves the visible rows but stays current until the pointer moves
    void undeleted() { m_bof = false; }

private:
    const Cursor &m_cursor;
    const QVector<BufferedRow> &m_rows;

    RowPredicate m_filter;
    QList<Tag> m_tags;
    QString m_order;
    std::optional<QVariant> m_range;
    QString m_rangeTag;

    QVector<int> m_visible; // indexes into m_rows, in order
    bool m_stale = false; // an edit since the listing: a row may no longer pass or be out of order
    int m_pos = 0; // position in m_visible; its size at EOF
    bool m_bof = true;
    int m_ghost = -1; // a deleted row that stays current until the pointer moves
};

} // namespace store
