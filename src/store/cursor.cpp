// One open table: the buffer of its rows, the record pointer over the visible ones, commit and revert.
#include "store/cursor.h"

#include "store/changelog.h"
#include "store/datasession.h"
#include "store/sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <sqlite3.h>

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

Cursor::Cursor(DataSession &session, QString alias, TableDef def, CursorKind kind, QString sqlTable)
    : m_session(session),
      m_alias(std::move(alias)),
      m_def(std::move(def)),
      m_kind(kind),
      m_sqlTable(std::move(sqlTable))
{
}

struct Cursor::Statements
{
    QSqlQuery insert, remove;
    QString insertSql, removeSql;
    // Updates by the fields they write (one byte per field, '1' written): a row's commit writes only the
    // fields this session changed, so a field nobody here touched keeps exactly what is stored.
    struct Update
    {
        QSqlQuery query;
        QString sql;
    };
    std::map<QByteArray, Update> updates;
};

Cursor::Statements &Cursor::statements() const
{
    if (m_statements)
        return *m_statements;
    auto s = std::make_unique<Statements>();
    const QSqlDatabase db = m_session.connection();
    QStringList cols;
    for (const FieldDef &f : m_def.fields)
        cols << sql::quoted(f.name);
    s->insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(m_sqlTable, cols.join(", "), QStringList(fieldCount(), QStringLiteral("?")).join(", "));
    s->removeSql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_sqlTable);
    for (auto [query, text] : {std::pair {&s->insert, &s->insertSql}, {&s->remove, &s->removeSql}}) {
        *query = QSqlQuery(db);
        query->setForwardOnly(true);
        if (!query->prepare(*text))
            throw Error(sql::resultOf(query->lastError(), *text));
    }
    m_statements = std::move(s);
    return *m_statements;
}

namespace {

// Runs a prepared statement with positional values.
Result runPrepared(QSqlQuery &query, const QString &text, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    const bool ok = query.exec();
    Result r = ok ? Result::success() : sql::resultOf(query.lastError(), text);
    query.finish();
    return r;
}

} // namespace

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

namespace {

// The one decoder of stored values: reading a table, reading rows again and the conflict check all see a
// stored form through it, so a form that the field's type does not allow reads alike everywhere.
// Date-times repeat a lot (every booking of a slot shares one): each distinct text is converted once.
// A value stored in a form that reads as no value of the field's type ('7 шт' or 2.5 in an integer, '20x2-03-05'
// in a date), though something is stored, reads as empty and puts its stored text into `unreadable` (when
// given). Blanks alone read as empty, as nothing stored does.
QVariant decodeStored(const FieldDef &f, sqlite3_stmt *stmt, int col, QHash<QByteArray, QVariant> *dateTimes,
    QString *unreadable = nullptr)
{
    const int type = sqlite3_column_type(stmt, col);
    const auto storedText = [&] {
        return QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)), sqlite3_column_bytes(stmt, col));
    };
    const auto noted = [&](const QString &text) {
        if (unreadable && !text.trimmed().isEmpty())
            *unreadable = text;
    };
    const auto noteUnreadable = [&](const QVariant &v) {
        if (!unreadable || type == SQLITE_NULL)
            return v;
        const bool valid = f.type == FieldType::Date ? v.toDate().isValid() : v.toDateTime().isValid();
        if (!valid)
            noted(storedText());
        return v;
    };
    switch (f.type) {
    case FieldType::Integer:
        // A whole number in another storage class reads as itself; anything else is no integer.
        if (type == SQLITE_INTEGER)
            return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
        if (type == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(stmt, col);
            if (d == std::trunc(d) && std::abs(d) < 9.0e15)
                return QVariant(qlonglong(d));
            noted(storedText());
        } else if (type != SQLITE_NULL) {
            const QString text = storedText();
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(n);
            noted(text);
        }
        return QVariant();
    case FieldType::Real:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(stmt, col));
        if (type != SQLITE_NULL) {
            const QString text = storedText();
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
            noted(text);
        }
        return QVariant();
    case FieldType::Logical:
        if (type == SQLITE_INTEGER) {
            const qint64 n = sqlite3_column_int64(stmt, col);
            if (n == 0 || n == 1)
                return QVariant(n == 1);
        }
        if (type != SQLITE_NULL)
            noted(storedText());
        return QVariant();
    case FieldType::DateTime: {
        if (type == SQLITE_NULL)
            return QVariant(QDateTime());
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        const QByteArray bytes(text, sqlite3_column_bytes(stmt, col));
        if (!dateTimes)
            return noteUnreadable(fromStored(f, QString::fromUtf8(bytes)));
        auto it = dateTimes->constFind(bytes);
        if (it == dateTimes->constEnd())
            it = dateTimes->insert(bytes, fromStored(f, QString::fromUtf8(bytes)));
        return noteUnreadable(*it);
    }
    case FieldType::Text:
    case FieldType::Date: {
        if (type == SQLITE_NULL)
            return fromStored(f, QVariant());
        const QVariant v = fromStored(f, storedText());
        return f.type == FieldType::Date ? noteUnreadable(v) : v;
    }
    }
    return {};
}

// A prepared statement of the engine's own, finalized on every way out.
struct Prepared
{
    sqlite3_stmt *stmt = nullptr;
    Prepared() = default;
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    ~Prepared() { sqlite3_finalize(stmt); }
};

void bindStored(sqlite3_stmt *stmt, int at, const QVariant &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(stmt, at);
    } else if (value.typeId() == QMetaType::QString) {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt, at, value.toDouble());
    } else {
        sqlite3_bind_int64(stmt, at, value.toLongLong());
    }
}

void prepare(sqlite3 *handle, const QString &statement, Prepared &out)
{
    const QByteArray utf8 = statement.toUtf8();
    if (!handle || sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &out.stmt, nullptr) != SQLITE_OK)
        throw Error(GeneralFailure, handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString(), statement);
}

[[noreturn]] void stepFailed(int step, const QString &statement)
{
    throw Error(step == SQLITE_BUSY ? RecordInUse : GeneralFailure, QString::fromUtf8(sqlite3_errstr(step)), statement);
}

} // namespace

QString Cursor::columnList() const
{
    QStringList cols;
    for (const FieldDef &f : m_def.fields)
        cols << sql::quoted(f.name);
    return cols.join(QStringLiteral(", "));
}

void Cursor::setStoredRange(std::optional<StoredRange> range)
{
    useRange(std::move(range));
    loadAll();
}

void Cursor::useRange(std::optional<StoredRange> range)
{
    m_rangeFields.clear();
    m_rangeEqual.clear();
    m_rangeField = -1;
    m_rangeFrom = m_rangeTo = QVariant();
    if (range) {
        const auto index = std::find_if(m_def.indexes.cbegin(), m_def.indexes.cend(),
            [&](const IndexDef &i) { return i.name.compare(range->index, Qt::CaseInsensitive) == 0; });
        const bool bounded = !range->from.isNull() || !range->to.isNull();
        if (index == m_def.indexes.cend() || range->equal.size() + (bounded ? 1 : 0) > index->fields.size())
            throw Error(GeneralFailure, QStringLiteral("Индекс %1 не найден в %2.").arg(range->index, m_def.name),
                range->index);
        for (int i = 0; i < range->equal.size(); ++i) {
            const int f = m_def.fieldIndex(index->fields.at(i));
            m_rangeFields.append(f);
            m_rangeEqual.append(toStored(m_def.fields.at(f), range->equal.at(i)));
        }
        if (bounded) {
            m_rangeField = m_def.fieldIndex(index->fields.at(range->equal.size()));
            const FieldDef &f = m_def.fields.at(m_rangeField);
            if (!range->from.isNull())
                m_rangeFrom = toStored(f, range->from);
            if (!range->to.isNull())
                m_rangeTo = toStored(f, range->to);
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
    for (int i = 0; i < m_rangeFields.size(); ++i) {
        const int f = m_rangeFields.at(i);
        if (m_rangeEqual.at(i).isNull()
            || compareStored(toStored(m_def.fields.at(f), values.at(f)), m_rangeEqual.at(i)))
            return false;
    }
    if (m_rangeField < 0)
        return true;
    const QVariant v = toStored(m_def.fields.at(m_rangeField), values.at(m_rangeField));
    if (v.isNull())
        return false;
    return (m_rangeFrom.isNull() || compareStored(v, m_rangeFrom) >= 0)
        && (m_rangeTo.isNull() || compareStored(v, m_rangeTo) < 0);
}

QString Cursor::rangeCondition() const
{
    if (!m_storedRange)
        return {};
    QStringList terms;
    for (int f : m_rangeFields)
        terms << sql::quoted(m_def.fields.at(f).name) + QStringLiteral(" = ?");
    if (m_rangeField >= 0) {
        const QString name = sql::quoted(m_def.fields.at(m_rangeField).name);
        if (!m_rangeFrom.isNull())
            terms << name + QStringLiteral(" >= ?");
        if (!m_rangeTo.isNull())
            terms << name + QStringLiteral(" < ?");
    }
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

struct Cursor::Fetch
{
    QString statement;
    Prepared prepared;
};

QVector<QVariant> Cursor::fetchStored(qint64 rowid, bool *found, QHash<int, QString> *unreadable) const
{
    if (!m_fetch) {
        auto fetch = std::make_unique<Fetch>();
        fetch->statement = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(), m_sqlTable);
        prepare(sql::handleOf(m_session.connection()), fetch->statement, fetch->prepared);
        m_fetch = std::move(fetch);
    }
    sqlite3_stmt *stmt = m_fetch->prepared.stmt;
    // Reset on every way out, so that the kept statement holds no read between fetches.
    const auto reset = qScopeGuard([stmt] { sqlite3_reset(stmt); });
    sqlite3_bind_int64(stmt, 1, rowid);
    QVector<QVariant> values;
    const int step = sqlite3_step(stmt);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        stepFailed(step, m_fetch->statement);
    *found = step == SQLITE_ROW;
    if (*found) {
        values.reserve(fieldCount());
        for (int i = 0; i < fieldCount(); ++i) {
            QString odd;
            values.append(decodeStored(m_def.fields.at(i), stmt, i, nullptr, unreadable ? &odd : nullptr));
            if (!odd.isEmpty())
                unreadable->insert(i, odd);
        }
    }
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
    const QSqlDatabase db = m_session.connection();
    const bool tracked = m_kind == CursorKind::DatabaseTable;
    const qint64 seenForeign = m_session.foreignChanges(false);
    const qint64 seenLocal = m_session.localCommits(m_def.name);
    const qint64 seenVersion = tracked ? changelog::version(db, m_def.name) : 0;

    const QString statement
        = QStringLiteral("SELECT rowid, %1 FROM %2%3 ORDER BY rowid").arg(columnList(), m_sqlTable, rangeCondition());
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
    QHash<QByteArray, QVariant> dateTimes;
    Prepared p;
    prepare(sql::handleOf(db), statement, p);
    if (m_storedRange) {
        QVariantList bound = m_rangeEqual;
        if (m_rangeField >= 0) {
            for (const QVariant &v : {m_rangeFrom, m_rangeTo})
                if (!v.isNull())
                    bound << v;
        }
        for (int i = 0; i < bound.size(); ++i)
            bindStored(p.stmt, i + 1, bound.at(i));
    }
    int step;
    while ((step = sqlite3_step(p.stmt)) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(p.stmt, 0);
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
            r.values.append(decodeStored(m_def.fields.at(i), p.stmt, i + 1, &dateTimes, &odd));
            if (!odd.isEmpty())
                m_unreadable.insert({rowid, i}, odd);
        }
        r.read = r.values;
        rows.append(std::move(r));
        if (old != oldByRowid.constEnd())
            kept[*old] = true;
    }
    if (step != SQLITE_DONE)
        stepFailed(step, statement);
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
    const changelog::Changes changes = changelog::since(m_session.connection(), m_def.name, m_seenVersion);
    if (!changes.complete || changes.rowids.size() > std::max<qsizetype>(1000, m_rows.size() / 4))
        return loadAll();
    QVector<qint64> rowids = changes.rowids;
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
    Statements &s = statements();
    auto insert = [&]() -> Result {
        for (int i = 0; i < fieldCount(); ++i)
            s.insert.bindValue(i, toStored(m_def.fields.at(i), row.values.at(i)));
        if (!s.insert.exec())
            return sql::resultOf(s.insert.lastError(), s.insertSql);
        row.rowid = s.insert.lastInsertId().toLongLong();
        s.insert.finish();
        return Result::success();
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
        return found ? runPrepared(s.remove, s.removeSql, {row.rowid}) : Result::success();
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
    values << row.rowid;
    auto update = s.updates.find(written);
    if (update == s.updates.end()) {
        QStringList sets;
        for (int i = 0; i < fieldCount(); ++i) {
            if (written.at(i) == '1')
                sets << sql::quoted(m_def.fields.at(i).name) + QStringLiteral(" = ?");
        }
        Statements::Update u;
        u.sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_sqlTable, sets.join(QStringLiteral(", ")));
        u.query = QSqlQuery(m_session.connection());
        u.query.setForwardOnly(true);
        if (!u.query.prepare(u.sql))
            return sql::resultOf(u.query.lastError(), u.sql);
        update = s.updates.emplace(written, std::move(u)).first;
    }
    return runPrepared(update->second.query, update->second.sql, values);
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

    const QSqlDatabase db = m_session.connection();
    // Work tables live in the session's temporary schema: a savepoint keeps them apart from the file's locks.
    const bool tracked = m_kind == CursorKind::DatabaseTable;
    const bool ownTransaction = tracked && m_session.transactionLevel() == 0;
    const QString begin
        = ownTransaction ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT cursor_commit");
    QSqlQuery control(db);
    if (Result r = sql::run(control, begin); !r)
        return r;

    QVector<Row> saved;
    saved.reserve(pending.size());
    for (int i : std::as_const(pending))
        saved.append(m_rows.at(i));

    auto undo = [&] {
        QSqlQuery q(db);
        if (ownTransaction) {
            sql::run(q, QStringLiteral("ROLLBACK"));
        } else {
            sql::run(q, QStringLiteral("ROLLBACK TO cursor_commit"));
            sql::run(q, QStringLiteral("RELEASE cursor_commit"));
        }
        for (int k = 0; k < pending.size(); ++k)
            m_rows[pending.at(k)] = saved.at(k);
    };

    qint64 versionBefore = 0, versionAfter = 0;
    QHash<int, QHash<int, QString>> unreadableLeft; // by row: stored texts that read as no value of their type
    try {
        if (tracked)
            versionBefore = changelog::version(db, m_def.name);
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
            versionAfter = changelog::version(db, m_def.name);
            changelog::prune(db);
        }
    } catch (...) {
        // An unexpected failure goes to the error handler, but the lock and the half-written rows go first.
        undo();
        throw;
    }
    const QString finish = ownTransaction ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE cursor_commit");
    if (Result r = sql::run(control, finish); !r) {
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
