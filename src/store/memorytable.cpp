/*
 * Keeps rows in a map ordered by identity, each value in its stored form, and turns a value into
 * its field's type only when it is read. Values coming in pass through held(), so comparing and
 * decoding meet one form of "no value". Inserts, updates, removals and copied rows go through
 * write(), which notes the old row in the shared MemoryUndo before put() changes the map. Undoing
 * calls put() directly, and fill() bypasses the notes altogether.
 */
#include "store/memorytable.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace store {

// ---- undo ------------------------------------------------------------------------------------------

qsizetype MemoryUndo::open()
{
    ++m_open;
    // The mark is simply the count of entries so far: with three noted, undo(3) takes back the
    // fourth and later ones and leaves those three to the outer scope.
    return qsizetype(m_entries.size());
}

// Goes from the newest entry to the oldest, so a row written twice ends as it was at the mark: A
// changed to B and then to C is put back to B, then to A.
void MemoryUndo::undo(qsizetype mark)
{
    while (qsizetype(m_entries.size()) > mark) {
        const Entry e = std::move(m_entries.back());
        m_entries.pop_back();
        // put() and not write(): the scope is still open, so write() would note a new entry for
        // each one removed and the loop would never end.
        e.table->put(e.id, e.before);
    }
}

void MemoryUndo::close()
{
    // Entries of an inner scope stay after it closes, since the outer scope may still undo them;
    // only the last close drops them. A close with no scope open does nothing.
    if (m_open > 0 && --m_open == 0)
        m_entries.clear();
}

void MemoryUndo::note(MemoryTable *table, RowId id, const std::optional<QVariantList> &before)
{
    if (m_open > 0)
        m_entries.push_back(Entry {table, id, before});
}

void MemoryUndo::forget(const MemoryTable *table)
{
    std::erase_if(m_entries, [table](const Entry &e) { return e.table == table; });
}

// ---- stored forms ----------------------------------------------------------------------------------

namespace {

// A value as the file would hold it: an empty text or byte string is no value, as the engines bind it.
QVariant held(const QVariant &v)
{
    // In Qt 6 a QVariant around a null QString is not itself null, so it is replaced by an empty
    // QVariant for the isNull() tests elsewhere to work. The test is for null, so a text of zero
    // length that is not null is kept.
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull() ? QVariant() : v;
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull() ? QVariant() : v;
    case QMetaType::Bool:
        return QVariant(qlonglong(v.toBool() ? 1 : 0));
    default:
        return v;
    }
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

bool isReal(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

} // namespace

// The kind decides before the value: the number 10 comes before the text "9". Within a kind, 10 is
// greater than 9 as numbers, but "10" comes before "9" as texts. Two empty values are equal.
int compareStoredForms(const QVariant &a, const QVariant &b)
{
    auto rank = [](const QVariant &v) {
        if (v.isNull())
            return 0;
        return isText(v) ? 2 : 1;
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

QVariant decodeHeld(const FieldDef &f, const QVariant &stored, QString *unreadable)
{
    const bool none = stored.isNull();
    // Blank text counts as empty and is not reported. `unreadable` is only set, never cleared, so
    // the caller passes in an empty string.
    const auto noted = [&](const QString &text) {
        if (unreadable && !text.trimmed().isEmpty())
            *unreadable = text;
    };
    switch (f.type) {
    case FieldType::Integer:
        if (none)
            return QVariant();
        if (isReal(stored)) {
            const double d = stored.toDouble();
            // Below this bound a double holds whole numbers exactly and fits a qlonglong. 3.0
            // reads as 3; 3.5, an infinity and NaN fail the test and are reported.
            if (d == std::trunc(d) && std::abs(d) < 9.0e15)
                return QVariant(qlonglong(d));
            noted(stored.toString());
        } else if (isText(stored)) {
            bool ok = false;
            const qlonglong n = stored.toString().trimmed().toLongLong(&ok);
            if (ok)
                return QVariant(n);
            noted(stored.toString());
        } else {
            return QVariant(stored.toLongLong());
        }
        return QVariant();
    case FieldType::Real:
        if (none)
            return QVariant();
        if (isText(stored)) {
            bool ok = false;
            const double d = stored.toString().trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
            noted(stored.toString());
            return QVariant();
        }
        return QVariant(stored.toDouble());
    case FieldType::Logical: {
        if (none)
            return QVariant();
        // The whole-number test comes first because conversion alone would turn 0.5 into a whole
        // number. For a text, toLongLong then sets `ok` itself. 1.0 and " 1 " read as true; 2 is
        // reported and reads as empty.
        bool ok = !isReal(stored) || stored.toDouble() == std::trunc(stored.toDouble());
        const qlonglong n = isText(stored) ? stored.toString().trimmed().toLongLong(&ok) : stored.toLongLong();
        if (ok && (n == 0 || n == 1))
            return QVariant(n == 1);
        noted(stored.toString());
        return QVariant();
    }
    case FieldType::Text:
        return fromStored(f, none ? QVariant() : QVariant(stored.toString()));
    case FieldType::Date:
    case FieldType::DateTime: {
        if (none)
            return fromStored(f, QVariant());
        const QString text = stored.toString();
        const QVariant v = fromStored(f, text);
        // Validity decides only whether the text is reported; the decoded value is returned either
        // way.
        const bool valid = f.type == FieldType::Date ? v.toDate().isValid() : v.toDateTime().isValid();
        if (!valid)
            noted(text);
        return v;
    }
    }
    return QVariant();
}

// ---- the table ---------------------------------------------------------------------------------------

namespace {

// An empty value matches nothing, not even an empty bound, as with = in SQL. The range takes in
// `from` and leaves out `to`: from 10 to 20 admits 10 but not 20. An empty end is open, yet a row
// with no value in the ranged field is still left out.
bool inBounds(const QVariantList &row, const StoredBounds &b)
{
    for (int i = 0; i < b.fields.size(); ++i) {
        const QVariant &v = row.at(b.fields.at(i));
        if (v.isNull() || b.equal.at(i).isNull() || compareStoredForms(v, held(b.equal.at(i))) != 0)
            return false;
    }
    if (b.bounded < 0)
        return true;
    const QVariant &v = row.at(b.bounded);
    if (v.isNull())
        return false;
    return (b.from.isNull() || compareStoredForms(v, held(b.from)) >= 0)
        && (b.to.isNull() || compareStoredForms(v, held(b.to)) < 0);
}

// A read over rows copied when it began: writes during it change nothing it gives, as a statement's read
// of a table is not disturbed by later writes.
class MemoryRows final : public StoredRows
{
public:
    MemoryRows(const TableDef &def, std::vector<std::pair<RowId, QVariantList>> rows)
        : m_def(def), m_rows(std::move(rows))
    {
    }
    bool next() override { return ++m_at < qsizetype(m_rows.size()); }
    RowId identity() const override { return m_rows.at(m_at).first; }
    QVariant value(int field, QString *unreadable) override
    {
        return decodeHeld(m_def.fields.at(field), m_rows.at(m_at).second.at(field), unreadable);
    }

private:
    const TableDef &m_def;
    std::vector<std::pair<RowId, QVariantList>> m_rows;
    // Starts before the first row, so next() must return true before identity() or value() is
    // called.
    qsizetype m_at = -1;
};

} // namespace

MemoryTable::MemoryTable(const TableDef &def, MemoryUndo &undo) : m_def(def), m_undo(undo)
{
}

MemoryTable::~MemoryTable()
{
    m_undo.forget(this);
}

void MemoryTable::fill(const QList<QVariantList> &stored)
{
    const int n = int(m_def.fields.size());
    for (const QVariantList &row : stored) {
        QVariantList kept;
        kept.reserve(n);
        // value(i) gives an empty QVariant past the end of a short row, so each kept row has one
        // value per field, which the at() calls in reading rely on.
        for (int i = 0; i < n; ++i)
            kept << held(row.value(i));
        m_rows.emplace_hint(m_rows.end(), m_next++, std::move(kept));
    }
}

QVector<TableStore::CopiedRow> MemoryTable::copiedRows() const
{
    QVector<CopiedRow> out;
    out.reserve(qsizetype(m_rows.size()));
    for (const auto &[id, row] : m_rows)
        out.append(CopiedRow {id, row});
    return out;
}

std::unique_ptr<StoredRows> MemoryTable::read(const StoredBounds *bounds)
{
    std::vector<std::pair<RowId, QVariantList>> rows;
    rows.reserve(m_rows.size());
    for (const auto &[id, row] : m_rows) {
        if (!bounds || inBounds(row, *bounds))
            rows.emplace_back(id, row);
    }
    return std::make_unique<MemoryRows>(m_def, std::move(rows));
}

// `values` is emptied even when the row is not found. Odd texts are added to `unreadable` under
// their field's index; earlier entries in it are not removed.
bool MemoryTable::fetch(RowId id, QVector<QVariant> &values, QHash<int, QString> *unreadable)
{
    values.clear();
    const auto it = m_rows.find(id);
    if (it == m_rows.end())
        return false;
    values.reserve(m_def.fields.size());
    for (int i = 0; i < m_def.fields.size(); ++i) {
        QString odd;
        values.append(decodeHeld(m_def.fields.at(i), it->second.at(i), unreadable ? &odd : nullptr));
        if (!odd.isEmpty())
            unreadable->insert(i, odd);
    }
    return true;
}

void MemoryTable::write(RowId id, std::optional<QVariantList> row)
{
    const auto it = m_rows.find(id);
    // Must come before put(), which overwrites the old row. For a new row nothing is noted as its
    // content, so undoing the write erases it.
    m_undo.note(this, id, it == m_rows.end() ? std::nullopt : std::optional<QVariantList>(it->second));
    put(id, row);
}

void MemoryTable::put(RowId id, const std::optional<QVariantList> &row)
{
    if (row)
        m_rows[id] = *row;
    else
        m_rows.erase(id);
}

Result MemoryTable::insert(const QVariantList &stored, RowId *id)
{
    QVariantList kept;
    kept.reserve(m_def.fields.size());
    for (int i = 0; i < m_def.fields.size(); ++i)
        kept << held(stored.value(i));
    *id = m_next++;
    write(*id, std::move(kept));
    return Result::success();
}

Result MemoryTable::update(RowId id, const QByteArray &written, const QVariantList &stored)
{
    const auto it = m_rows.find(id);
    if (it == m_rows.end())
        return Result::success(); // as an UPDATE of no row
    QVariantList row = it->second;
    // `written` has one character per field, while `stored` holds only the values of fields marked
    // '1', in order. With "0101" and two values, the first goes to field 1 and the second to field
    // 3.
    for (int i = 0, k = 0; i < written.size() && i < row.size(); ++i) {
        if (written.at(i) == '1')
            row[i] = held(stored.value(k++));
    }
    write(id, std::move(row));
    return Result::success();
}

Result MemoryTable::remove(RowId id)
{
    // Removing a row that is not there succeeds and leaves no undo entry.
    if (m_rows.count(id))
        write(id, std::nullopt);
    return Result::success();
}

Result MemoryTable::insertCopied(const QVector<CopiedRow> &rows)
{
    for (const CopiedRow &row : rows) {
        QVariantList kept;
        kept.reserve(m_def.fields.size());
        for (int i = 0; i < m_def.fields.size(); ++i)
            kept << held(row.stored.value(i));
        write(row.id, std::move(kept));
        // Keeps later inserts clear of the copied identities: with 4 next and a copied row 10, the
        // next insert gets 11.
        m_next = std::max(m_next, row.id + 1);
    }
    return Result::success();
}

} // namespace store
