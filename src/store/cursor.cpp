// One open table: the buffer of its rows, the record pointer over the visible ones, commit and revert.
#include "store/cursor.h"

#include "store/datasession.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <map>

namespace store {

namespace {

int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    if (ta == QMetaType::QString || tb == QMetaType::QString) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    if (ta == QMetaType::Double || tb == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const qlonglong x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    return compareValues(a, b) == 0;
}

} // namespace

int compareKeys(const QVariant &a, const QVariant &b)
{
    return compareValues(a, b);
}

QVariant RowView::value(int field) const
{
    return m_cursor.m_rows.at(m_row).values.at(field);
}

QVariant RowView::value(const QString &field) const
{
    const int i = m_cursor.fieldIndex(field);
    if (i < 0)
        throw Error(FieldNotFound, QStringLiteral("Поле %1 не найдено.").arg(field), field);
    return value(i);
}

Cursor::Cursor(DataSession &session, QString alias, TableDef def, CursorKind kind)
    : m_session(session), m_alias(std::move(alias)), m_def(std::move(def)), m_kind(kind)
{
}

TableStore &Cursor::store() const
{
    if (!m_store)
        m_store = m_session.engine().table(
            m_def, m_kind == CursorKind::DatabaseTable ? TableScope::Stored : TableScope::Work);
    return *m_store;
}

int Cursor::fieldIndex(const QString &name) const
{
    return m_def.fieldIndex(name);
}

QString Cursor::fieldName(int field) const
{
    return m_def.fields.at(field).name.toUpper();
}

// ---- visible rows and the pointer ----------------------------------------------------------------------

const Tag *Cursor::findTag(const QString &name) const
{
    for (const Tag &t : m_tags) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QVariant Cursor::tagKey(const Tag &tag, int row) const
{
    return tag.key(RowView(*this, row));
}

bool Cursor::rowPasses(int row, bool deletedToo) const
{
    const Row &r = m_rows.at(row);
    if (r.purged || (r.state == RowState::Deleted && !deletedToo))
        return false;
    if (m_range) {
        if (!m_range->isValid())
            return false;
        const Tag *tag = findTag(m_rangeTag);
        if (tag && !sameValue(tagKey(*tag, row), *m_range))
            return false;
    }
    return !m_filter || m_filter(RowView(*this, row));
}

Cursor::Anchor Cursor::anchor() const
{
    Anchor a;
    a.pos = m_pos;
    if (m_ghost >= 0) {
        a.ghost = m_rows.at(m_ghost).uid;
        return a;
    }
    if (m_pos < m_visible.size())
        a.current = m_rows.at(m_visible.at(m_pos)).uid;
    else
        a.atEnd = true;
    return a;
}

int Cursor::rowOfUid(quint64 uid) const
{
    if (uid == 0)
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).uid == uid)
            return i;
    }
    return -1;
}

void Cursor::relist(const Anchor &a, bool pinCurrent)
{
    const int pinned = pinCurrent ? rowOfUid(a.current) : -1;
    const bool pinnable = pinned >= 0 && m_rows.at(pinned).state != RowState::Deleted && !m_rows.at(pinned).purged;
    bool pinnedFails = false;
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (rowPasses(i)) {
            m_visible.append(i);
        } else if (pinnable && i == pinned) {
            // The current row stays shown until the pointer moves, though it no longer passes.
            m_visible.append(i);
            pinnedFails = true;
        }
    }
    if (const Tag *tag = m_order.isEmpty() ? nullptr : findTag(m_order)) {
        QHash<int, QVariant> keys;
        keys.reserve(m_visible.size());
        for (int i : std::as_const(m_visible))
            keys.insert(i, tagKey(*tag, i));
        const bool desc = tag->descending;
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](int x, int y) {
            const int c = compareValues(keys.value(x), keys.value(y));
            return desc ? c > 0 : c < 0;
        });
    }
    m_stale = pinnedFails;

    const int size = int(m_visible.size());
    m_ghost = rowOfUid(a.ghost);
    if (m_ghost >= 0) {
        // A current row that was hidden (appended outside the filter, say) joins the others once it passes.
        const int at = int(m_visible.indexOf(m_ghost));
        if (at >= 0) {
            m_pos = at;
            m_ghost = -1;
        } else {
            m_pos = std::min(a.pos, size);
        }
        return;
    }
    if (a.atEnd) {
        m_pos = size; // at the end it stays, however many rows came meanwhile
        return;
    }
    const int row = rowOfUid(a.current);
    const int at = row >= 0 ? int(m_visible.indexOf(row)) : -1;
    m_pos = at >= 0 ? at : std::min(a.pos, size);
}

void Cursor::reset()
{
    relist(anchor(), false);
    emit rowsReset();
}

void Cursor::settle()
{
    if (m_stale)
        relist(anchor(), false);
}

int Cursor::currentRow() const
{
    if (m_ghost >= 0)
        return m_ghost;
    return m_pos < m_visible.size() ? m_visible.at(m_pos) : -1;
}

void Cursor::afterMove()
{
    emit positionChanged();
    m_session.parentMoved(this);
}

void Cursor::goTop()
{
    checkStored(false);
    settle();
    m_ghost = -1;
    m_pos = 0;
    m_bof = m_visible.isEmpty();
    afterMove();
}

void Cursor::goBottom()
{
    checkStored(false);
    settle();
    m_ghost = -1;
    m_pos = m_visible.isEmpty() ? 0 : int(m_visible.size()) - 1;
    m_bof = m_visible.isEmpty();
    afterMove();
}

void Cursor::skip(int count)
{
    checkStored(true);
    int base = m_pos;
    if (m_ghost >= 0) {
        if (count == 0) {
            settle();
            return afterMove();
        }
        // m_pos is where the hidden row stood: the row after it now stands there.
        m_ghost = -1;
        if (count > 0)
            base = m_pos - 1;
    }
    // The step is counted over the rows as they are shown; a row kept only while it was current goes after.
    const int size = int(m_visible.size());
    if (size == 0) {
        m_pos = 0;
        m_bof = true;
    } else {
        const qint64 to = qint64(base) + count;
        if (to >= size) {
            m_pos = size;
            m_bof = false;
        } else if (to < 0) {
            m_pos = 0;
            m_bof = true;
        } else {
            m_pos = int(to);
            m_bof = false;
        }
    }
    settle();
    afterMove();
}

void Cursor::goToRecord(int recNo)
{
    checkStored(false);
    settle();
    const int row = rowOfRecNo(recNo);
    const int at = row < 0 ? -1 : int(m_visible.indexOf(row));
    if (at < 0)
        throw Error(
            GeneralFailure, QStringLiteral("Запись %1 вне диапазона.").arg(recNo), QStringLiteral("GO %1").arg(recNo));
    m_ghost = -1;
    m_pos = at;
    m_bof = false;
    afterMove();
}

bool Cursor::goToVisible(int ordinal)
{
    // The ordinal names a row as it is shown now, before anything is read again.
    const quint64 uid = ordinal >= 0 && ordinal < m_visible.size() ? m_rows.at(m_visible.at(ordinal)).uid : 0;
    checkStored(false);
    settle();
    m_ghost = -1;
    const int row = rowOfUid(uid);
    const int at = row >= 0 ? int(m_visible.indexOf(row)) : -1;
    m_pos = at >= 0 ? at : int(m_visible.size());
    m_bof = m_visible.isEmpty();
    afterMove();
    return at >= 0;
}

int Cursor::rowOfRecNo(int recNo) const
{
    const int row = recNo - 1;
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).purged)
        return -1;
    return row;
}

bool Cursor::bof() const
{
    return m_bof || (m_ghost < 0 && m_visible.isEmpty());
}

bool Cursor::eof() const
{
    return m_ghost < 0 && m_pos >= m_visible.size();
}

int Cursor::recNo() const
{
    const int row = currentRow();
    return row >= 0 ? row + 1 : int(m_rows.size()) + 1;
}

int Cursor::recordCount() const
{
    return int(m_visible.size());
}

int Cursor::visibleOrdinal() const
{
    if (m_ghost >= 0)
        return -1;
    return m_pos < m_visible.size() ? m_pos : -1;
}

Bookmark Cursor::bookmark() const
{
    const int row = currentRow();
    return row >= 0 ? Bookmark(m_rows.at(row).uid) : Bookmark();
}

Bookmark Cursor::bookmarkAt(int ordinal) const
{
    return ordinal >= 0 && ordinal < m_visible.size() ? Bookmark(m_rows.at(m_visible.at(ordinal)).uid) : Bookmark();
}

Result Cursor::goTo(const Bookmark &bookmark)
{
    checkStored(false);
    settle();
    const int row = rowOfUid(bookmark.m_id);
    if (row < 0 || m_rows.at(row).purged || m_rows.at(row).state == RowState::Deleted) {
        Result r = Result::failure(ChangedByOther, QStringLiteral("Запись удалена другим пользователем."),
            QStringLiteral("GO BOOKMARK %1").arg(m_alias));
        r.row = bookmark;
        return r;
    }
    int at = int(m_visible.indexOf(row));
    if (at < 0) {
        Anchor a;
        a.current = bookmark.m_id;
        relist(a, true);
        emit rowsReset();
        at = int(m_visible.indexOf(row));
    }
    m_ghost = -1;
    m_pos = at;
    m_bof = false;
    afterMove();
    return Result::success();
}

// ---- values ----------------------------------------------------------------------------------------

QVariant Cursor::value(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw Error(FieldNotFound, QStringLiteral("Поле номер %1 не найдено.").arg(field + 1));
    const int row = currentRow();
    // At the end of the table every field reads blank.
    return row < 0 ? blankValue(m_def.fields.at(field)) : m_rows.at(row).values.at(field);
}

QVariant Cursor::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw Error(FieldNotFound, QStringLiteral("Поле %1 не найдено.").arg(field), field);
    return value(i);
}

Cursor::Row &Cursor::currentForWrite()
{
    const int row = currentRow();
    if (row < 0)
        throw Error(NoCurrentRecord, QStringLiteral("Нет текущей записи в таблице %1.").arg(m_alias), m_alias);
    return m_rows[row];
}

void Cursor::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= fieldCount())
        throw Error(FieldNotFound, QStringLiteral("Поле номер %1 не найдено.").arg(field + 1));
    currentForWrite();
    writeField(currentRow(), field, value);
}

void Cursor::setValue(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw Error(FieldNotFound, QStringLiteral("Поле %1 не найдено.").arg(field), field);
    setValue(i, value);
}

QVariant Cursor::valueAt(int ordinal, int field) const
{
    return m_rows.at(m_visible.at(ordinal)).values.at(field);
}

void Cursor::setValueAt(int ordinal, int field, const QVariant &value)
{
    writeField(m_visible.at(ordinal), field, value, ordinal);
}

int Cursor::recNoAt(int ordinal) const
{
    return m_visible.at(ordinal) + 1;
}

void Cursor::writeField(int row, int field, const QVariant &value, int ordinal)
{
    const QVariant normalized = normalizeValue(m_def.fields.at(field), value);
    Row &r = m_rows[row];
    if (sameValue(r.values.at(field), normalized) && r.values.at(field).isNull() == normalized.isNull())
        return;
    r.values[field] = normalized;
    if (r.changed.size() != fieldCount())
        r.changed = QVector<bool>(fieldCount(), false);
    r.changed[field] = true;
    if (r.state == RowState::Unchanged)
        r.state = RowState::Changed;
    m_pending.insert(row);
    if (row == m_ghost && r.state == RowState::Appended && rowPasses(row)) {
        // A hidden appended row joins the visible rows as soon as it passes.
        reset();
    } else {
        // Any other row keeps its place until the pointer moves, even when it no longer passes the
        // filter or its key now sorts elsewhere: the row being typed into stays current and shown.
        if (m_filter || m_range || !m_order.isEmpty())
            m_stale = true;
        int at = ordinal;
        if (at < 0)
            at = row == currentRow() ? visibleOrdinal() : int(m_visible.indexOf(row));
        emit rowChanged(at);
    }
    writeThroughIfUnbuffered(row);
}

void Cursor::writeThroughIfUnbuffered(int row)
{
    if (m_buffering != Buffering::None)
        return;
    // Written at once, never over another workstation's change.
    const Result r = commitRows({row}, Overwrite::No);
    if (!r)
        throw Error(r);
}

QVariant Cursor::oldValue(const QString &field) const
{
    const int i = fieldIndex(field);
    const int row = currentRow();
    if (i < 0 || row < 0)
        return {};
    return m_rows.at(row).read.at(i);
}

QVariant Cursor::storedValue(const QString &field) const
{
    const int i = fieldIndex(field);
    const int row = currentRow();
    if (i < 0 || row < 0 || m_rows.at(row).rowid == 0)
        return {};
    bool found = false;
    const QVector<QVariant> stored = fetchStored(m_rows.at(row).rowid, &found);
    return found ? stored.at(i) : QVariant();
}

QString Cursor::unreadableStored(int field) const
{
    const int row = currentRow();
    if (m_unreadable.isEmpty() || row < 0 || m_rows.at(row).rowid == 0)
        return {};
    const Row &r = m_rows.at(row);
    if (field < r.changed.size() && r.changed.at(field))
        return {};
    return m_unreadable.value({r.rowid, field});
}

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
    if (r.rowid == 0)
        return changed ? FieldState::AppendedChanged : FieldState::AppendedUnchanged;
    return changed ? FieldState::Changed : FieldState::Unchanged;
}

bool Cursor::isCurrentDeleted() const
{
    const int row = currentRow();
    return row >= 0 && (m_rows.at(row).state == RowState::Deleted || m_rows.at(row).purged);
}

static bool isPending(const auto &r)
{
    if (r.purged || r.state == RowState::Unchanged)
        return false;
    return !(r.state == RowState::Deleted && r.rowid == 0); // an append deleted again: nothing to write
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
    settle();
    m_rows.append(std::move(r));
    m_pending.insert(int(m_rows.size()) - 1);
    m_bof = false;
    if (!m_filter && !m_range && m_order.isEmpty()) {
        // Nothing decides where the row shows: it joins the visible rows at their end at once.
        m_visible.append(int(m_rows.size()) - 1);
        m_pos = int(m_visible.size()) - 1;
        m_ghost = -1;
        emit rowsReset();
    } else {
        m_pos = int(m_visible.size());
        m_ghost = int(m_rows.size()) - 1;
        reset();
    }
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
    const int ordinal = visibleOrdinal();
    r.state = RowState::Deleted;
    m_pending.insert(row);
    m_ghost = row;
    if (ordinal >= 0) {
        // The row leaves the visible rows where it stood; the others keep their order.
        m_pos = ordinal;
        m_visible.remove(ordinal);
    }
    emit rowsReset();
    writeThroughIfUnbuffered(row);
}

// ---- storage ---------------------------------------------------------------------------------------

void Cursor::setStoredRange(std::optional<StoredRange> range)
{
    useRange(std::move(range));
    loadAll();
}

void Cursor::useRange(std::optional<StoredRange> range)
{
    m_bounds = StoredBounds();
    if (range) {
        const auto index = std::find_if(m_def.indexes.cbegin(), m_def.indexes.cend(),
            [&](const IndexDef &i) { return i.name.compare(range->index, Qt::CaseInsensitive) == 0; });
        const bool bounded = !range->from.isNull() || !range->to.isNull();
        if (index == m_def.indexes.cend() || range->equal.size() + (bounded ? 1 : 0) > index->fields.size())
            throw Error(GeneralFailure, QStringLiteral("Индекс %1 не найден в %2.").arg(range->index, m_def.name),
                range->index);
        for (int i = 0; i < range->equal.size(); ++i) {
            const int f = m_def.fieldIndex(index->fields.at(i));
            m_bounds.fields.append(f);
            m_bounds.equal.append(toStored(m_def.fields.at(f), range->equal.at(i)));
        }
        if (bounded) {
            m_bounds.bounded = m_def.fieldIndex(index->fields.at(range->equal.size()));
            const FieldDef &f = m_def.fields.at(m_bounds.bounded);
            if (!range->from.isNull())
                m_bounds.from = toStored(f, range->from);
            if (!range->to.isNull())
                m_bounds.to = toStored(f, range->to);
        }
    }
    m_storedRange = std::move(range);
}

namespace {
// Stored values in the order SQLite gives them: NULL first, then numbers, then texts.
int compareStored(const QVariant &a, const QVariant &b)
{
    auto rank = [](const QVariant &v) {
        if (v.isNull())
            return 0;
        return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ? 2 : 1;
    };
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    if (rank(a) == 0)
        return 0;
    if (rank(a) == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}
} // namespace

bool Cursor::inStoredRange(const QVector<QVariant> &values) const
{
    if (!m_storedRange)
        return true;
    for (int i = 0; i < m_bounds.fields.size(); ++i) {
        const int f = m_bounds.fields.at(i);
        if (m_bounds.equal.at(i).isNull()
            || compareStored(toStored(m_def.fields.at(f), values.at(f)), m_bounds.equal.at(i)))
            return false;
    }
    if (m_bounds.bounded < 0)
        return true;
    const QVariant v = toStored(m_def.fields.at(m_bounds.bounded), values.at(m_bounds.bounded));
    if (v.isNull())
        return false;
    return (m_bounds.from.isNull() || compareStored(v, m_bounds.from) >= 0)
        && (m_bounds.to.isNull() || compareStored(v, m_bounds.to) < 0);
}

QVector<QVariant> Cursor::fetchStored(qint64 rowid, bool *found, QHash<int, QString> *unreadable) const
{
    QVector<QVariant> values;
    *found = store().fetch(rowid, values, unreadable);
    return values;
}

Cursor::~Cursor() = default;

int Cursor::rowOfRowid(qint64 rowid) const
{
    // Rows read in storage order come first; rows kept or appended since follow them.
    const auto begin = m_rows.cbegin(), sortedEnd = m_rows.cbegin() + m_sorted;
    auto it = std::lower_bound(begin, sortedEnd, rowid, [](const Row &r, qint64 id) { return r.rowid < id; });
    for (; it != sortedEnd && it->rowid == rowid; ++it) {
        if (!it->purged)
            return int(it - begin);
    }
    for (int i = m_sorted; i < m_rows.size(); ++i) {
        if (m_rows.at(i).rowid == rowid && !m_rows.at(i).purged)
            return i;
    }
    return -1;
}

void Cursor::loadAll()
{
    // Rows with pending changes keep their buffer and the values they were read with.
    QHash<qint64, int> oldByRowid;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).rowid != 0 && !m_rows.at(i).purged)
            oldByRowid.insert(m_rows.at(i).rowid, i);
    }
    // The pointer is kept by identity: the rows are swapped first, then the visible rows are listed
    // again, and only then is the change announced.
    const Anchor keep = anchor();
    const quint64 ghostUid = keep.ghost;

    // Taken before the read: a commit that lands during it is seen as a change at the next check.
    const bool tracked = m_kind == CursorKind::DatabaseTable;
    const qint64 seenForeign = m_session.foreignChanges(false);
    const qint64 seenLocal = m_session.localCommits(m_def.name);
    const qint64 seenVersion = tracked ? m_session.engine().tableVersion(m_def.name) : 0;
    QVector<Row> rows;
    rows.reserve(m_rows.size() + 16);
    QVector<bool> kept(m_rows.size(), false);
    const QHash<QPair<qint64, int>, QString> unreadableBefore = std::exchange(m_unreadable, {});
    // A row kept with its pending changes keeps what was noted of it when it was read.
    const auto keepUnreadable = [&](qint64 rowid) {
        if (unreadableBefore.isEmpty())
            return;
        for (int i = 0; i < fieldCount(); ++i) {
            const auto it = unreadableBefore.constFind({rowid, i});
            if (it != unreadableBefore.constEnd())
                m_unreadable.insert(it.key(), *it);
        }
    };
    const int n = fieldCount();
    const std::unique_ptr<StoredRows> stored = store().read(m_storedRange ? &m_bounds : nullptr);
    while (stored->next()) {
        const RowId rowid = stored->identity();
        const auto old = oldByRowid.constFind(rowid);
        if (old != oldByRowid.constEnd() && isPending(m_rows.at(*old))) {
            rows.append(m_rows.at(*old));
            kept[*old] = true;
            keepUnreadable(rowid);
            continue;
        }
        Row r;
        r.rowid = rowid;
        r.uid = old != oldByRowid.constEnd() ? m_rows.at(*old).uid : m_nextUid++;
        r.values.reserve(n);
        for (int i = 0; i < n; ++i) {
            QString odd;
            r.values.append(stored->value(i, &odd));
            if (!odd.isEmpty())
                m_unreadable.insert({rowid, i}, odd);
        }
        r.read = r.values;
        rows.append(std::move(r));
        if (old != oldByRowid.constEnd())
            kept[*old] = true;
    }
    const int sorted = int(rows.size());
    // Pending rows that another user removed meanwhile stay, so that their commit reports the conflict;
    // appended rows come last.
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        const bool pending
            = !r.purged && (r.rowid == 0 || isPending(r)) && !(r.rowid == 0 && r.state == RowState::Deleted);
        // A deleted row that is still current keeps its place for the next move.
        if (!kept.at(i) && (pending || (ghostUid != 0 && r.uid == ghostUid))) {
            rows.append(r);
            keepUnreadable(r.rowid);
        }
    }
    m_rows = std::move(rows);
    m_sorted = sorted;
    m_seenForeign = seenForeign;
    m_seenLocal = seenLocal;
    m_seenVersion = tracked ? seenVersion : 0;
    m_refetch.clear();
    relistPending();
    relist(keep, true);
    emit rowsReset();
}

void Cursor::loadChanged(const QVector<qint64> &rowids)
{
    const Anchor keep = anchor();
    QVector<Row> added;
    QVector<bool> gone;
    bool changed = false;
    for (qint64 rowid : rowids) {
        const int at = rowOfRowid(rowid);
        if (at >= 0 && isPending(m_rows.at(at)))
            continue; // its commit compares with what is stored then
        bool found = false;
        QHash<int, QString> unreadable;
        QVector<QVariant> values = fetchStored(rowid, &found, &unreadable);
        found = found && inStoredRange(values); // a row that left the range goes as one deleted
        forgetUnreadable(rowid);
        if (found) {
            for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
                m_unreadable.insert({rowid, it.key()}, *it);
        }
        if (at >= 0) {
            Row &r = m_rows[at];
            if (found) {
                r.read = values;
                r.values = std::move(values);
                r.state = RowState::Unchanged;
                r.changed.clear();
            } else if (at != m_ghost) {
                if (gone.isEmpty())
                    gone = QVector<bool>(m_rows.size(), false);
                gone[at] = true;
            }
            changed = true;
        } else if (found) {
            Row r;
            r.rowid = rowid;
            r.uid = m_nextUid++;
            r.read = values;
            r.values = std::move(values);
            added.append(std::move(r));
            changed = true;
        }
    }
    if (!changed)
        return;
    if (!gone.isEmpty() || !added.isEmpty()) {
        // Rows come and go in storage order; rows kept or appended since stay behind them.
        QVector<Row> rows;
        rows.reserve(m_rows.size() + added.size());
        auto next = added.begin();
        for (int i = 0; i < m_sorted; ++i) {
            for (; next != added.end() && next->rowid < m_rows.at(i).rowid; ++next)
                rows.append(std::move(*next));
            if (gone.isEmpty() || !gone.at(i))
                rows.append(std::move(m_rows[i]));
        }
        for (; next != added.end(); ++next)
            rows.append(std::move(*next));
        const int sorted = int(rows.size());
        for (int i = m_sorted; i < m_rows.size(); ++i) {
            if (gone.isEmpty() || !gone.at(i))
                rows.append(std::move(m_rows[i]));
        }
        m_rows = std::move(rows);
        m_sorted = sorted;
        relistPending();
        m_ghost = -1; // found again by its identity
    }
    relist(keep, true);
    emit rowsReset();
}

void Cursor::checkStored(bool throttled)
{
    if (m_kind != CursorKind::DatabaseTable)
        return;
    const qint64 foreign = m_session.foreignChanges(throttled);
    const qint64 local = m_session.localCommits(m_def.name);
    if (m_seenVersion >= 0 && m_refetch.isEmpty() && foreign == m_seenForeign && local == m_seenLocal)
        return;
    if (m_seenVersion < 0)
        return loadAll();
    m_seenForeign = foreign;
    m_seenLocal = local;
    // Something was committed somewhere: the table's own version says whether it was this table, and
    // the log which of its rows to read again.
    const ChangesSince changes = m_session.engine().changesSince(m_def.name, m_seenVersion);
    if (!changes.complete || changes.rows.size() > std::max<qsizetype>(1000, m_rows.size() / 4))
        return loadAll();
    QVector<qint64> rowids = changes.rows;
    if (!m_refetch.isEmpty()) {
        rowids += m_refetch.values();
        std::sort(rowids.begin(), rowids.end());
        rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
        m_refetch.clear();
    }
    m_seenVersion = changes.version;
    if (!rowids.isEmpty())
        loadChanged(rowids);
}

void Cursor::forgetUnreadable(qint64 rowid)
{
    if (m_unreadable.isEmpty())
        return;
    for (int i = 0; i < fieldCount(); ++i)
        m_unreadable.remove({rowid, i});
}

void Cursor::forgetVersion()
{
    m_seenVersion = -1;
}

void Cursor::refresh()
{
    checkStored(false);
    emit rowsReset();
}

namespace {

CommitStage stageOf(const auto &row)
{
    if (row.state == RowState::Deleted)
        return CommitStage::Deletion;
    return row.rowid == 0 ? CommitStage::Insertion : CommitStage::Update;
}

} // namespace

Result Cursor::writeRow(Row &row, Overwrite overwrite, QHash<int, QString> *unreadableLeft)
{
    TableStore &s = store();
    auto insert = [&]() -> Result {
        QVariantList stored;
        stored.reserve(fieldCount());
        for (int i = 0; i < fieldCount(); ++i)
            stored << toStored(m_def.fields.at(i), row.values.at(i));
        return s.insert(stored, &row.rowid);
    };

    if (row.rowid == 0)
        return row.state == RowState::Deleted ? Result::success() : insert();

    bool found = false;
    const QVector<QVariant> stored = fetchStored(row.rowid, &found, unreadableLeft);
    if (overwrite == Overwrite::No) {
        // A row removed elsewhere is a conflict too; NULL equals only NULL.
        // A value that reads as empty compares by its stored text: another tool's '8 шт' over the '7 шт'
        // read here is a change too.
        bool same = found;
        for (int i = 0; same && i < fieldCount(); ++i)
            same = sameValue(stored.at(i), row.read.at(i))
                && m_unreadable.value({row.rowid, i}) == unreadableLeft->value(i);
        if (!same)
            return Result::failure(ChangedByOther, {}, QStringLiteral("%1 rowid %2").arg(m_def.name).arg(row.rowid));
    }
    if (row.state == RowState::Deleted)
        return found ? s.remove(row.rowid) : Result::success();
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
    return s.update(row.rowid, written, values);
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
                && m_rows.at(i).rowid == 0) {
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
            forgetUnreadable(r.rowid);
        } else if (saved.at(k).rowid != 0) {
            // What this session wrote reads as written; the other fields hold what was stored before.
            forgetUnreadable(r.rowid);
            const QHash<int, QString> &left = unreadableLeft[i];
            for (auto it = left.cbegin(); it != left.cend(); ++it) {
                if (!(it.key() < r.changed.size() && r.changed.at(it.key())))
                    m_unreadable.insert({r.rowid, it.key()}, *it);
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
    if (tracked) {
        m_session.noteLocalCommit(m_def.name);
        m_seenLocal = m_session.localCommits(m_def.name);
        // Nobody else wrote the table since it was last read: what this commit logged is in the buffer.
        if (m_seenVersion >= 0 && versionBefore == m_seenVersion)
            m_seenVersion = versionAfter;
    }
    for (int i : std::as_const(retaken))
        emit rowChanged(i == currentRow() ? visibleOrdinal() : int(m_visible.indexOf(i)));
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
        int at = rowOfUid(s.uid);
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
        if (r.rowid == 0) {
            r.purged = true; // an append that was never stored simply vanishes
            continue;
        }
        r.values = r.read;
        r.state = RowState::Unchanged;
        r.changed.clear();
        m_refetch.insert(r.rowid);
    }
    m_pending.clear();
    if (m_ghost >= 0 && m_rows.at(m_ghost).purged)
        m_ghost = -1;
    reset();
}

void Cursor::revertCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    Row &r = m_rows[row];
    if (r.rowid == 0) {
        r.purged = true;
        if (m_ghost == row)
            m_ghost = -1;
    } else if (!r.purged && r.state != RowState::Unchanged) {
        r.values = r.read;
        r.state = RowState::Unchanged;
        r.changed.clear();
        m_refetch.insert(r.rowid);
    }
    m_pending.erase(row);
    reset();
}

// ---- filters, tags, ranges ---------------------------------------------------------------------------

void Cursor::setFilter(RowPredicate predicate)
{
    m_filter = std::move(predicate);
    reset();
}

void Cursor::addTag(Tag tag)
{
    for (Tag &t : m_tags) {
        if (t.name.compare(tag.name, Qt::CaseInsensitive) == 0) {
            t = std::move(tag);
            reset();
            return;
        }
    }
    m_tags.append(std::move(tag));
}

void Cursor::setOrder(const QString &tagName)
{
    if (!tagName.isEmpty() && !findTag(tagName))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(tagName, m_alias), tagName);
    m_order = tagName;
    reset();
}

bool Cursor::seek(const QVariant &key)
{
    checkStored(false);
    const Tag *tag = m_order.isEmpty() ? nullptr : findTag(m_order);
    if (!tag)
        throw Error(GeneralFailure, QStringLiteral("Для поиска в таблице %1 не задан порядок.").arg(m_alias));
    settle();
    const QVector<int> &v = m_visible;
    m_ghost = -1;
    m_pos = int(v.size());
    for (int p = 0; p < v.size(); ++p) {
        if (sameValue(tagKey(*tag, v.at(p)), key)) {
            m_pos = p;
            break;
        }
    }
    m_bof = v.isEmpty();
    afterMove();
    return m_pos < v.size();
}

void Cursor::setKeyRange(std::optional<QVariant> key)
{
    setKeyRange(m_order, std::move(key));
}

void Cursor::setKeyRange(const QString &tagName, std::optional<QVariant> key)
{
    if (key && !findTag(tagName))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(tagName, m_alias), tagName);
    m_rangeTag = tagName;
    m_range = std::move(key);
    if (m_range && m_order.compare(tagName, Qt::CaseInsensitive) != 0)
        m_order = tagName;
    reset();
}

QList<QVariantList> Cursor::visibleRows() const
{
    QList<QVariantList> out;
    const QVector<int> &v = m_visible;
    out.reserve(v.size());
    for (int i : v)
        out.append(QVariantList(m_rows.at(i).values.cbegin(), m_rows.at(i).values.cend()));
    return out;
}

} // namespace store
