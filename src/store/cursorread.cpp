// The cursor's reading: the reader (tablereader.cpp) says what changed since the rows were read, the buffer
// (rowbuffer.cpp) merges it with what is pending, and the row set lists the rows again, keeping the pointer by
// identity; only then is the change announced.
#include "store/cursor.h"
#include "store/datasession.h"

namespace store {

void Cursor::setStoredRange(std::optional<StoredRange> range)
{
    m_reader.useRange(std::move(range));
    loadAll();
}

void Cursor::loadAll()
{
    const RowSet::Anchor keep = m_set.anchor();
    const TableReader::Seen seen = m_reader.seenNow();
    // A deleted row that is still current keeps its place for the next move.
    m_buffer.readWhole(m_reader, keep.ghost);
    m_reader.readWholeAt(seen);
    m_set.relist(keep, true);
    emit rowsReset();
}

void Cursor::loadChanged(const QVector<RowId> &ids)
{
    const RowSet::Anchor keep = m_set.anchor();
    bool relaid = false;
    if (!m_buffer.readAgain(ids, m_reader, m_set.ghost(), &relaid))
        return;
    if (relaid)
        m_set.forgetGhost(); // found again by its identity
    m_set.relist(keep, true);
    emit rowsReset();
}

void Cursor::checkStored(bool throttled)
{
    QVector<RowId> ids;
    switch (m_reader.check(throttled, m_buffer.size(), &ids)) {
    case TableReader::Change::None:
        return;
    case TableReader::Change::Whole:
        return loadAll();
    case TableReader::Change::Rows:
        return loadChanged(ids);
    }
}

void Cursor::refresh()
{
    checkStored(false);
    emit rowsReset();
}

} // namespace store
