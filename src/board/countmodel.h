// The grid's view of a page's count table: day columns first, the begin time last, coloured by fullness.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

namespace store {
class Cursor;
}

namespace board {

class CountModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // capacity: the procedure's `peoples`, the same for every cell of the page.
    CountModel(store::Cursor &counts, int capacity, QObject *parent = nullptr);

    // Green when empty, yellow below the capacity, red at or above it (every booked cell with capacity 0).
    static QColor cellColour(int count, int capacity);

    // What assistive technology reads, for the colour and the codes it cannot see: a cell as its day, time,
    // count and capacity ("2 февраля 2012, 09:00: записано 3 из 3, мест нет"), its description as what the
    // colour says; a day column's head as its day and weekday, the time column's as "Время начала".
    static QString spokenDay(const QDate &day); // "2 февраля 2012"
    static QString spokenWeekday(const QDate &day); // "четверг"
    static QString cellText(const QDate &day, const QString &slot, int count, int capacity);
    static QString cellDescription(int count, int capacity);
    static const QString TimeHeader;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table's field shown by a grid column (0-based both): column k shows field k + 1, the last shows field 0.
    int fieldOfColumn(int column) const;
    int capacity() const { return m_capacity; }
    store::Cursor &counts() const { return m_counts; }

    // Redraws the cells of the given rows and fields of the count table (its field 0, the begin time, has no
    // cell of its own to redraw).
    void refreshCells(const QList<QPair<int, int>> &rowsAndFields);

private:
    store::Cursor &m_counts;
    int m_capacity;
};

} // namespace board
