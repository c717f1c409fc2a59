// The grid model over a cursor's visible rows, kept in step with the cursor's signals.
#include "framework/cursortablemodel.h"

#include "framework/prompter.h"
#include "store/cursor.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QRegularExpression>

namespace framework {

// Presents a cursor's visible rows as a flat table in which rows ticked for deletion keep their
// place. Cursor signals lead to resetFromCursor, which has listed() merge the visible rows with
// the ticked ones and take() rebuild the lookups from the result. Model rows and cursor ordinals
// differ once a row is ticked, so the entries translate between them. A cell edit goes from
// setData to the cursor with m_writing holding the signals back; a tick goes through setMark with
// the signals left active.
const QString CursorTableModel::DeleteMarkHeader = QStringLiteral("Пометка удаления");

// The cursor is kept as a plain pointer and not owned, so it has to outlive the model's use of it.
// An unknown field name throws here, before any signal is connected.
CursorTableModel::CursorTableModel(store::Cursor &cursor, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_cursor(&cursor), m_columns(std::move(columns))
{
    for (const GridColumn &c : std::as_const(m_columns)) {
        const int f = cursor.fieldIndex(c.field);
        if (f < 0)
            throw store::Error(store::FieldNotFound,
                QStringLiteral("Поле %1 не найдено в таблице %2.").arg(c.field, cursor.alias()), c.field);
        m_fields.append(f);
    }
    // The first listing comes before the connections, so the slots start with a filled m_rows and
    // filled lookups to compare against.
    take(listed());
    connect(&cursor, &store::Cursor::rowsReset, this, &CursorTableModel::resetFromCursor);
    connect(&cursor, &store::Cursor::positionChanged, this, [this] {
        // A move may re-read what other users stored: the row count is checked cheaply.
        if (m_cursor->recordCount() != m_rows)
            resetFromCursor();
    });
    connect(&cursor, &store::Cursor::rowChanged, this, [this](int ordinal) {
        // setData repaints the row or lists again itself once its write is over.
        if (m_writing)
            return;
        const int row = rowOfOrdinal(ordinal);
        // A changed row that has no place here means the listing is out of step with the cursor,
        // so it is rebuilt instead of repainted.
        if (row < 0) {
            resetFromCursor();
            return;
        }
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// Merges the cursor's visible rows with the ticked ones, using the previous m_entries as the
// record of where each ticked row stood. With A, B, C, D shown and B ticked, the cursor lists A,
// C, D; the walk over the old entries meets A, sets the anchor to 1 and files B in before[1], so
// the result is A, B, C, D with ordinals 0, -1, 1, 2. It also drops ended ticks from m_marked,
// hence it is not const.
QVector<CursorTableModel::Entry> CursorTableModel::listed()
{
    const int count = m_cursor->recordCount();
    QVector<Entry> shown;
    shown.reserve(count);
    for (int i = 0; i < count; ++i)
        shown.append({m_cursor->bookmarkAt(i), i});
    // A tick ends with the save or the revert, or when another workstation's deletion took the row.
    for (auto it = m_marked.begin(); it != m_marked.end();)
        it = m_cursor->isPendingDeletion(*it) ? std::next(it) : m_marked.erase(it);
    if (m_marked.isEmpty())
        return shown;

    // Each ticked row goes back after the row that was shown above it, or above that one when it is gone.
    QHash<store::Bookmark, int> at;
    at.reserve(count);
    for (int i = 0; i < count; ++i)
        at.insert(shown.at(i).row, i);
    // Slot k holds the ticked rows that go in front of visible row k; the extra slot at count
    // takes those that follow the last visible row.
    QVector<QVector<store::Bookmark>> before(count + 1);
    QSet<store::Bookmark> placed;
    int anchor = 0;
    for (const Entry &e : std::as_const(m_entries)) {
        if (const auto it = at.constFind(e.row); it != at.cend())
            anchor = *it + 1;
        else if (m_marked.contains(e.row) && !placed.contains(e.row)) {
            before[anchor].append(e.row);
            placed.insert(e.row);
        }
    }
    // Ticked rows that the previous listing did not hold have no known place and go to the end.
    for (const store::Bookmark &mark : std::as_const(m_marked)) {
        if (!placed.contains(mark))
            before[count].append(mark);
    }
    QVector<Entry> entries;
    entries.reserve(count + m_marked.size());
    for (int k = 0; k <= count; ++k) {
        for (const store::Bookmark &mark : std::as_const(before.at(k)))
            entries.append({mark, -1});
        if (k < count)
            entries.append(shown.at(k));
    }
    return entries;
}

// Replaces the listing together with everything derived from it, so that m_rows and both lookups
// describe the same moment as m_entries.
void CursorTableModel::take(QVector<Entry> entries)
{
    m_entries = std::move(entries);
    m_rows = m_cursor->recordCount();
    m_rowOf.clear();
    m_rowOf.reserve(m_entries.size());
    // Sizes the table to the visible rows and clears it in one call. In the example of A, B, C, D
    // with B ticked it ends as 0, 2, 3: ordinal 1 is shown in row 2.
    m_rowOfOrdinal.fill(-1, m_rows);
    for (int row = 0; row < m_entries.size(); ++row) {
        const Entry &e = m_entries.at(row);
        m_rowOf.insert(e.row, row);
        if (e.ordinal >= 0 && e.ordinal < m_rows)
            m_rowOfOrdinal[e.ordinal] = row;
    }
}

void CursorTableModel::resetFromCursor()
{
    // A reset in the middle of a cell write would replace the entries under setData, which
    // compares the row count itself afterwards.
    if (m_writing)
        return;
    QVector<Entry> entries = listed();
    // Identity alone is compared. Ordinals may have shifted even when the rows match, as C goes
    // from 2 to 1 when B above it is ticked, so the new entries are taken in either case.
    const bool sameRows = std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(), m_entries.cend(),
        [](const Entry &a, const Entry &b) { return a.row == b.row; });
    if (sameRows) {
        // The same rows in the same places (a tick given or taken back): they are drawn again, the view keeps
        // its current cell and its scrolling.
        take(std::move(entries));
        // With no rows there is no valid last index to report.
        if (!m_entries.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_entries.size()) - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    take(std::move(entries));
    endResetModel();
}
// Covers cell edits and delete ticks alike. No signal is emitted; flags() and setData() consult
// the value at each call.
void CursorTableModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

// Undoes the shift made by the delete-mark column: view column 1 gives the first grid column's
// field, while column 0 and columns past the end give -1.
int CursorTableModel::fieldOf(int column) const
{
    return column >= 1 && column <= m_fields.size() ? m_fields.at(column - 1) : -1;
}

int CursorTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int CursorTableModel::ordinalAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).ordinal : -1;
}

int CursorTableModel::rowOfOrdinal(int ordinal) const
{
    return ordinal >= 0 && ordinal < m_rowOfOrdinal.size() ? m_rowOfOrdinal.at(ordinal) : -1;
}

store::Bookmark CursorTableModel::bookmarkAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).row : store::Bookmark();
}

int CursorTableModel::rowOf(const store::Bookmark &bookmark) const
{
    return bookmark.isValid() ? m_rowOf.value(bookmark, -1) : -1;
}

// A row outside the listing is not marked, although ordinalAt gives -1 for it as well; use this
// method to tell the two apart.
bool CursorTableModel::isMarked(int row) const
{
    return row >= 0 && row < m_entries.size() && m_entries.at(row).ordinal < 0;
}

int CursorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QString CursorTableModel::displayText(const store::Cursor &cursor, int field, const QVariant &value)
{
    switch (cursor.field(field).type) {
    case store::FieldType::Text:
        // Blanks at the end are cut and leading ones stay: " ab  " shows as " ab".
        return value.toString().remove(QRegularExpression(QStringLiteral(" +$")));
    case store::FieldType::Date:
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case store::FieldType::DateTime:
        return value.toDateTime().isValid() ? value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                            : QString();
    case store::FieldType::Logical:
        // A logical value is drawn as a check box through CheckStateRole, so it has no text.
        return {};
    case store::FieldType::Integer:
    case store::FieldType::Real:
        break;
    }
    return value.toString();
}

QVariant CursorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    // The cursor may have fewer rows than at the last listing until its signal is handled. Ticked
    // rows, with ordinal -1, pass this test.
    if (e.ordinal >= m_cursor->recordCount())
        return {};
    const bool marked = e.ordinal < 0;
    if (index.column() == DeleteMarkColumn)
        return role == Qt::CheckStateRole ? QVariant(marked ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::AccessibleTextRole)
        return m_shown ? QVariant(m_shown(index)) : QVariant();
    const int field = fieldOf(index.column());
    // A ticked row has no ordinal among the visible rows, so its value is read by bookmark.
    const QVariant value = marked ? m_cursor->valueOf(e.row, field) : m_cursor->valueAt(e.ordinal, field);
    const bool logical = m_cursor->field(field).type == store::FieldType::Logical;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*m_cursor, field, value);
    case Qt::EditRole:
        // The editor gets the text without its filling blanks, as the cell shows it.
        if (m_cursor->field(field).type == store::FieldType::Text)
            return displayText(*m_cursor, field, value);
        return value;
    case Qt::CheckStateRole:
        if (logical)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        // An empty value, unlike Unchecked, makes the view draw no check box.
        return {};
    case Qt::ForegroundRole:
        return marked ? QVariant(QBrush(Qt::gray)) : QVariant();
    case Qt::FontRole:
        if (marked) {
            QFont font;
            font.setStrikeOut(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole: {
        const GridColumn &c = m_columns.at(index.column() - 1);
        // The colour callback takes an ordinal, which a ticked row does not have.
        if (c.background && !marked) {
            if (const std::optional<QColor> color = c.background(*m_cursor, e.ordinal))
                return QBrush(*color);
        }
        return {};
    }
    default:
        return {};
    }
}

// Gives or takes back a tick and returns false when the row is already in the wanted state. A
// failure is thrown as store::Error for setData to report.
bool CursorTableModel::setMark(const Entry &entry, bool ticked)
{
    if (ticked == (entry.ordinal < 0))
        return false;
    if (!ticked) {
        // The row returns with its values and its pending edits, current, where it stood.
        m_marked.remove(entry.row);
        if (const store::Result r = m_cursor->undelete(entry.row); !r)
            throw store::Error(r);
        return true;
    }
    // The row ticked is the row shown there now, held by identity: if reaching it reads the table again after
    // another workstation's deletion, it is still that row, or it is gone and said so.
    if (const store::Result r = m_cursor->goTo(entry.row); !r)
        throw store::Error(r);
    // Marked deleted in the cursor, which hides it; here it stays shown, ticked, and current.
    m_marked.insert(entry.row);
    // The mark is set before the deletion so that a listing made while the cursor hides the row
    // still keeps it. It is set after goTo because listed() drops marks whose row is not pending
    // deletion.
    try {
        m_cursor->deleteCurrent();
    } catch (...) {
        m_marked.remove(entry.row);
        throw;
    }
    return true;
}

bool CursorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || m_readOnly || index.row() >= m_entries.size())
        return false;
    // A copy, because a cursor signal during the change can replace m_entries and leave a
    // reference dangling.
    const Entry entry = m_entries.at(index.row());
    try {
        if (index.column() == DeleteMarkColumn) {
            if (role != Qt::CheckStateRole)
                return false;
            return setMark(entry, value.toInt() == Qt::Checked);
        }
        if (entry.ordinal < 0)
            return false; // a row ticked for deletion takes no edits
        const int field = fieldOf(index.column());
        QVariant stored = value;
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role != Qt::EditRole)
            return false;
        m_writing = true;
        m_cursor->setValueAt(entry.ordinal, field, stored);
        m_writing = false;
        // Signals were ignored during the write, so a changed number of visible rows is noticed
        // here. Otherwise the whole row is repainted, since a column's background may depend on
        // other fields.
        if (m_cursor->recordCount() != m_rows)
            resetFromCursor();
        else
            emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return true;
    } catch (const store::Error &e) {
        // Cleared before the reset below, which would otherwise return at once and leave the
        // refused value on screen.
        m_writing = false;
        prompter().ask(e.message(), QStringLiteral("Внимание!"), Buttons::Ok, Icon::Warning);
        resetFromCursor();
        return false;
    }
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == DeleteMarkColumn)
        return m_readOnly ? f : f | Qt::ItemIsUserCheckable;
    const int field = fieldOf(index.column());
    // The mark column has returned above, so column - 1 is a valid grid column here.
    if (m_readOnly || m_columns.at(index.column() - 1).readOnly || isMarked(index.row()))
        return f;
    // Logical cells are toggled in place and get no text editor.
    if (m_cursor->field(field).type == store::FieldType::Logical)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The delete mark's head shows nothing; it is heard by what its ticks do.
    if (orientation == Qt::Horizontal && role == Qt::AccessibleTextRole && section == DeleteMarkColumn)
        return DeleteMarkHeader;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == DeleteMarkColumn)
        return QString();
    if (section - 1 < m_columns.size())
        return m_columns.at(section - 1).header;
    return {};
}

} // namespace framework
