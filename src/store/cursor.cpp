// One open table: its fields and the values of its rows. The cursor is the face of three rooms: the row
// buffer (rowbuffer.*), the row set with the pointer (rowset.*) and the reading of the table (tablereader.*);
// its moves (cursorlist.cpp), its buffer's face (cursorbuffer.cpp, cursordeletion.cpp) and its reading
// (cursorread.cpp) have files of their own.
#include "store/cursor.h"

#include "store/datasession.h"

#include <QDate>
#include <QDateTime>

namespace store {

namespace {

// Orders two values as -1, 0 or 1. Null and invalid values count as equal to each other and sort
// before anything else. The branches go from the widest type to the narrowest, so a mixed pair is
// compared in the wider of its two forms; moving a branch changes the result for mixed pairs.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    // One text is enough to compare both as text: the integer 10 against the text "9" becomes "10"
    // against "9" and gives -1, while two integers 10 and 9 fall through to the end and give 1.
    if (ta == QMetaType::QString || tb == QMetaType::QString) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Both must be dates here. A date against a date-time goes on to the next test, where the date
    // is converted to a date-time first.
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

} // namespace

// Gives code outside this file the same order that relist() sorts by, so a comparison made
// elsewhere agrees with the rows as shown.
int compareKeys(const QVariant &a, const QVariant &b)
{
    return compareValues(a, b);
}

QVariant RowView::value(int field) const
{
    return m_cursor.m_buffer.row(m_row).values.at(field);
}

QVariant RowView::value(const QString &field) const
{
    const int i = m_cursor.fieldIndex(field);
    if (i < 0)
        throw Error(FieldNotFound, QStringLiteral("Поле %1 не найдено.").arg(field), field);
    return value(i);
}

Cursor::Cursor(DataSession &session, QString alias, TableDef def, CursorKind kind)
    : m_session(session),
      m_alias(std::move(alias)),
      m_def(std::move(def)),
      m_kind(kind),
      m_reader(session, m_def, kind),
      m_buffer(m_def),
      m_set(*this, m_buffer.rows())
{
}

// Defined here, where Statements and Fetch are complete types, because destroying their owning
// pointers needs the full definitions.
Cursor::~Cursor() = default;

int Cursor::fieldIndex(const QString &name) const
{
    return m_def.fieldIndex(name);
}

QString Cursor::fieldName(int field) const
{
    return m_def.fields.at(field).name.toUpper();
}

// ---- values ----------------------------------------------------------------------------------------

QVariant Cursor::value(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw Error(FieldNotFound, QStringLiteral("Поле номер %1 не найдено.").arg(field + 1));
    const int row = currentRow();
    // At the end of the table every field reads blank.
    return row < 0 ? blankValue(m_def.fields.at(field)) : m_buffer.row(row).values.at(field);
}

QVariant Cursor::value(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw Error(FieldNotFound, QStringLiteral("Поле %1 не найдено.").arg(field), field);
    return value(i);
}

int Cursor::currentForWrite() const
{
    const int row = currentRow();
    if (row < 0)
        throw Error(NoCurrentRecord, QStringLiteral("Нет текущей записи в таблице %1.").arg(m_alias), m_alias);
    return row;
}

void Cursor::setValue(int field, const QVariant &value)
{
    if (field < 0 || field >= fieldCount())
        throw Error(FieldNotFound, QStringLiteral("Поле номер %1 не найдено.").arg(field + 1));
    writeField(currentForWrite(), field, value);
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
    return m_buffer.row(m_set.rowAt(ordinal)).values.at(field);
}

void Cursor::setValueAt(int ordinal, int field, const QVariant &value)
{
    writeField(m_set.rowAt(ordinal), field, value, ordinal);
}

int Cursor::recNoAt(int ordinal) const
{
    return m_set.rowAt(ordinal) + 1;
}

void Cursor::writeField(int row, int field, const QVariant &value, int ordinal)
{
    if (!m_buffer.write(row, field, value))
        return;
    if (row == m_set.ghost() && m_buffer.row(row).state == RowState::Appended && m_set.passes(row)) {
        // A hidden appended row joins the visible rows as soon as it passes.
        reset();
    } else {
        // Any other row keeps its place until the pointer moves, even when it no longer passes the
        // filter or its key now sorts elsewhere: the row being typed into stays current and shown.
        m_set.edited();
        emit rowChanged(ordinal >= 0 ? ordinal : m_set.ordinalOfRow(row));
    }
    writeThroughIfUnbuffered(row);
}

QVariant Cursor::oldValue(const QString &field) const
{
    const int i = fieldIndex(field);
    const int row = currentRow();
    if (i < 0 || row < 0)
        return {};
    return m_buffer.row(row).read.at(i);
}

QVariant Cursor::storedValue(const QString &field) const
{
    const int i = fieldIndex(field);
    const int row = currentRow();
    if (i < 0 || row < 0 || m_buffer.row(row).id == 0)
        return {};
    bool found = false;
    const QVector<QVariant> stored = m_reader.fetch(m_buffer.row(row).id, &found);
    return found ? stored.at(i) : QVariant();
}

QString Cursor::unreadableStored(int field) const
{
    const int row = currentRow();
    return row < 0 ? QString() : m_buffer.unreadable(row, field);
}

} // namespace store
