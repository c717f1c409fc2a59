// The grid's view of a page's count table: day columns first, the begin time last, coloured by fullness.
#include "board/countmodel.h"

#include "clinic/timerules.h"
#include "store/cursor.h"

#include <QDate>
#include <QLocale>

namespace board {

// Heard as the time column's head; the displayed caption is the field's own name.
const QString CountModel::TimeHeader = QStringLiteral("Время начала");

QString CountModel::spokenDay(const QDate &day)
{
    // The month in the form that follows a day's number: "2 февраля".
    return QLocale(QLocale::Russian, QLocale::Russia).toString(day, QStringLiteral("d MMMM yyyy"));
}

QString CountModel::spokenWeekday(const QDate &day)
{
    // The locale is fixed, so the names stay Russian whatever the system's language. QDate and
    // QLocale both number the days from 1 for Monday.
    return QLocale(QLocale::Russian, QLocale::Russia).dayName(day.dayOfWeek(), QLocale::LongFormat);
}

QString CountModel::cellText(const QDate &day, const QString &slot, int count, int capacity)
{
    QString text = QStringLiteral("%1, %2: записано %3").arg(spokenDay(day), slot).arg(count);
    if (capacity <= 0)
        return text + QStringLiteral(", без ограничения мест");
    text += QStringLiteral(" из %1").arg(capacity);
    // A count may exceed the capacity, as users can agree to book beyond it; such a cell is full
    // too.
    if (count >= capacity)
        text += QStringLiteral(", мест нет");
    return text;
}

QString CountModel::cellDescription(int count, int capacity)
{
    // The colour's three meanings; a page without a limit is never full, whatever its red says.
    if (count == 0)
        return QStringLiteral("свободно");
    // Tested after the zero count, so an empty cell is called free with or without a limit.
    if (capacity <= 0)
        return QStringLiteral("без ограничения мест");
    if (count < capacity)
        return QStringLiteral("есть места");
    return QStringLiteral("мест нет");
}

CountModel::CountModel(store::Cursor &counts, int capacity, QObject *parent)
    : QAbstractTableModel(parent), m_counts(counts), m_capacity(capacity)
{
}

// With a capacity of 4, a count of 0 is green, 1 to 3 yellow, 4 and above red. With a capacity of
// 0 any booking turns the cell red, since no positive count is below it.
QColor CountModel::cellColour(int count, int capacity)
{
    if (count == 0)
        return QColor(0, 255, 0);
    if (count < capacity)
        return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

int CountModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_counts.recordCount();
}

int CountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_counts.fieldCount();
}

// Field 0 holds the begin time and is shown last. With 8 fields, columns 0 to 6 give fields 1 to
// 7, and column 7 gives field 0.
int CountModel::fieldOfColumn(int column) const
{
    return column == m_counts.fieldCount() - 1 ? 0 : column + 1;
}

QVariant CountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int field = fieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_counts.valueAt(index.row(), field);
    case Qt::BackgroundRole:
        // The begin time is not a count, so it gets no fullness colour.
        if (field == 0)
            return {};
        return cellColour(m_counts.valueAt(index.row(), field).toInt(), m_capacity);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::AccessibleTextRole:
        if (field == 0)
            return m_counts.valueAt(index.row(), 0).toString();
        // A day field is named by its day code, from which the date is recovered here.
        return cellText(clinic::dayOfCode(m_counts.fieldName(field)), m_counts.valueAt(index.row(), 0).toString(),
            m_counts.valueAt(index.row(), field).toInt(), m_capacity);
    case Qt::AccessibleDescriptionRole:
        if (field == 0)
            return {};
        return cellDescription(m_counts.valueAt(index.row(), field).toInt(), m_capacity);
    default:
        return {};
    }
}

QVariant CountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The heads' captions are the day codes the actions read; they are heard as days and times.
    if (role == Qt::AccessibleTextRole) {
        if (orientation == Qt::Vertical)
            return section >= 0 && section < rowCount() ? m_counts.valueAt(section, 0).toString() : QString();
        const int field = fieldOfColumn(section);
        if (field == 0)
            return TimeHeader;
        const QDate day = clinic::dayOfCode(m_counts.fieldName(field));
        return spokenDay(day) + QStringLiteral(", ") + spokenWeekday(day);
    }
    if (role != Qt::DisplayRole)
        return {};
    // frmschedule::cellAt turns this caption back into a date, so it must stay the bare day code.
    if (orientation == Qt::Horizontal)
        return m_counts.fieldName(fieldOfColumn(section));
    return section + 1;
}

// Announces counts already written to the table and writes nothing itself. The pairs hold a
// 0-based row and a field number, as syncCounts and syncCells return them.
void CountModel::refreshCells(const QList<QPair<int, int>> &rowsAndFields)
{
    // A cell at a time: the view repaints what changed, not the page.
    for (const auto &[row, field] : rowsAndFields) {
        // Field 0 is skipped along with positions outside the table: the begin time is not a
        // count.
        if (row < 0 || row >= rowCount() || field < 1 || field >= columnCount())
            continue;
        // The reverse of fieldOfColumn for day fields: field 3 is shown in column 2.
        const QModelIndex cell = index(row, field - 1);
        emit dataChanged(
            cell, cell, {Qt::DisplayRole, Qt::BackgroundRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
    }
}

} // namespace board
