// The grid model over a cursor's visible rows, kept in step with the cursor's signals.
#include "framework/cursortablemodel.h"

#include "framework/prompter.h"
#include "store/cursor.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace framework {

// Resolves each grid column to a field index once, so that later reads and writes go by number.
// m_fields runs parallel to m_columns: its entry 0 belongs to view column 1, because the delete
// mark takes column 0. Only a pointer to the cursor is kept, so the cursor must stay alive as long
// as the model is used.
CursorTableModel::CursorTableModel(store::Cursor &cursor, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_cursor(&cursor), m_columns(std::move(columns))
{
    for (const GridColumn &c : std::as_const(m_columns)) {
        const int f = cursor.fieldIndex(c.field);
        // An unknown field name stops the construction here; otherwise -1 would later be handed to
        // the cursor as a field index.
        if (f < 0)
            throw store::Error(store::FieldNotFound,
                QStringLiteral("Поле %1 не найдено в таблице %2.").arg(c.field, cursor.alias()), c.field);
        m_fields.append(f);
    }
    // m_rows is the count last announced to the views, which may lag behind the cursor's own
    // count. The handlers below compare the two and reset the model when they differ.
    m_rows = cursor.recordCount();
    connect(&cursor, &store::Cursor::rowsReset, this, &CursorTableModel::resetFromCursor);
    connect(&cursor, &store::Cursor::positionChanged, this, [this] {
        // A move may re-read what other users stored: the row count is checked cheaply.
        if (m_cursor->recordCount() != m_rows)
            resetFromCursor();
    });
    connect(&cursor, &store::Cursor::rowChanged, this, [this](int ordinal) {
        // While setData() is storing, it sends the change signal itself afterwards, so the
        // cursor's echo is dropped.
        if (m_writing)
            return;
        // A row outside the announced range has no valid index to report, so everything is read
        // again.
        if (ordinal < 0 || ordinal >= m_rows) {
            resetFromCursor();
            return;
        }
        // The whole row is repainted, because a column's background callback receives the row and
        // may depend on other fields.
        emit dataChanged(index(ordinal, 0), index(ordinal, columnCount() - 1));
    });
}

void CursorTableModel::resetFromCursor()
{
    // A reset in the middle of a store would invalidate the index setData() is still using;
    // setData() compares the counts itself once the store is done.
    if (m_writing)
        return;
    // The count may change only between the begin and end calls, so that the views drop their old
    // indexes first.
    beginResetModel();
    m_rows = m_cursor->recordCount();
    endResetModel();
}

void CursorTableModel::setReadOnly(bool readOnly)
{
    // No signal goes out: flags() and setData() consult the flag the next time they are called.
    m_readOnly = readOnly;
}

int CursorTableModel::fieldOf(int column) const
{
    // With two grid columns, view columns 1 and 2 give entries 0 and 1 of m_fields, while columns
    // 0 and 3 give -1.
    return column >= 1 && column <= m_fields.size() ? m_fields.at(column - 1) : -1;
}

int CursorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CursorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QString CursorTableModel::displayText(const store::Cursor &cursor, int field, const QVariant &value)
{
    switch (cursor.field(field).type) {
    case store::FieldType::Text:
        // Only blanks at the end go: "  ab  " becomes "  ab".
        return value.toString().remove(QRegularExpression(QStringLiteral(" +$")));
    case store::FieldType::Date:
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case store::FieldType::DateTime:
        return value.toDateTime().isValid() ? value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                            : QString();
    case store::FieldType::Logical:
        // A logical value is shown by its tick through the check-state role, so it has no text.
        return {};
    case store::FieldType::Integer:
    case store::FieldType::Real:
        break;
    }
    return value.toString();
}

QVariant CursorTableModel::data(const QModelIndex &index, int role) const
{
    // Both limits are needed: the view knows m_rows, but the cursor may already hold fewer rows
    // before the reset has been made.
    if (!index.isValid() || index.row() >= m_rows || index.row() >= m_cursor->recordCount())
        return {};
    if (index.column() == DeleteMarkColumn)
        return role == Qt::CheckStateRole ? QVariant(Qt::Unchecked) : QVariant();
    const int field = fieldOf(index.column());
    const QVariant value = m_cursor->valueAt(index.row(), field);
    const bool logical = m_cursor->field(field).type == store::FieldType::Logical;
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*m_cursor, field, value);
    case Qt::EditRole:
        // The editor opens on the text without its filling blanks; other types keep their typed
        // value, from which the delegate picks a fitting editor.
        if (m_cursor->field(field).type == store::FieldType::Text)
            return displayText(*m_cursor, field, value);
        return value;
    case Qt::CheckStateRole:
        if (logical)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole: {
        const GridColumn &c = m_columns.at(index.column() - 1);
        if (c.background) {
            if (const std::optional<QColor> color = c.background(*m_cursor, index.row()))
                return QBrush(*color);
        }
        return {};
    }
    default:
        return {};
    }
}

bool CursorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || m_readOnly || index.row() >= m_rows)
        return false;
    try {
        if (index.column() == DeleteMarkColumn) {
            // Only setting the tick does something. Clearing it is refused, so a deletion cannot
            // be taken back through the model.
            if (role != Qt::CheckStateRole || value.toInt() != Qt::Checked)
                return false;
            // The row ticked is the row shown there now, held by identity: if reaching it reads the table
            // again after another workstation's deletion, it is still that row, or it is gone and said so.
            const store::Bookmark row = m_cursor->bookmarkAt(index.row());
            if (const store::Result r = m_cursor->goTo(row); !r)
                throw store::Error(r);
            // The row is marked deleted and hidden at once; it stays current until the pointer moves.
            m_cursor->deleteCurrent();
            // m_writing was not raised on this path, so whatever the cursor signals about the
            // deletion reaches the handlers set up in the constructor.
            return true;
        }
        const int field = fieldOf(index.column());
        QVariant stored = value;
        // The view passes the state as a number, 0 or 2; the comparison turns it into a boolean
        // for the field.
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role != Qt::EditRole)
            return false;
        m_writing = true;
        m_cursor->setValueAt(index.row(), field, stored);
        m_writing = false;
        // If the store changed the number of visible rows, the row numbers held by the view no
        // longer fit and a reset is needed; otherwise repainting this row is enough.
        if (m_cursor->recordCount() != m_rows)
            resetFromCursor();
        else
            emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return true;
    } catch (const store::Error &e) {
        // The throw skipped the normal lowering of the flag. Left raised, it would make
        // resetFromCursor() below return without doing anything.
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
    if (m_readOnly || m_columns.at(index.column() - 1).readOnly)
        return f;
    // A logical field gets a tick to click instead of a text editor.
    if (m_cursor->field(field).type == store::FieldType::Logical)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == DeleteMarkColumn)
        return QString();
    // View section 1 shows the header of grid column 0, hence the shift by one.
    if (section - 1 < m_columns.size())
        return m_columns.at(section - 1).header;
    return {};
}

} // namespace framework
