// The grid over a cursor: widths, header, edit mode, and the current row kept in step with the pointer.
#include "framework/recordgrid.h"

#include "framework/cursortablemodel.h"
#include "framework/errlog.h"
#include "framework/unreadablenotice.h"
#include "store/cursor.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace framework {

RecordGrid::RecordGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One stop of the form's tab chain: the arrows move between the cells.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
}

void RecordGrid::bind(store::Cursor &cursor, QList<GridColumn> columns)
{
    delete m_model;
    m_model = new CursorTableModel(cursor, std::move(columns), this);
    // A cell is heard as its delegate draws it: a prescription's procedure by its name, not its code.
    m_model->setShownText([this](const QModelIndex &index) {
        const auto *delegate = qobject_cast<const QStyledItemDelegate *>(itemDelegateForIndex(index));
        return delegate ? delegate->displayText(index.data(Qt::DisplayRole), locale())
                        : index.data(Qt::DisplayRole).toString();
    });
    setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        followCursor();
    });
    connect(&cursor, &store::Cursor::positionChanged, this, &RecordGrid::followCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        runGuarded(QStringLiteral("%1.AfterRowColChange").arg(objectName()), [&] { moveCursorTo(current); });
    });
    applyWidths();
    setEditing(false);
    followCursor();
}

store::Cursor *RecordGrid::cursor() const
{
    return m_model ? &m_model->cursor() : nullptr;
}

QString RecordGrid::alias() const
{
    return m_model ? m_model->cursor().alias() : QString();
}

void RecordGrid::setHeaderShown(bool shown)
{
    horizontalHeader()->setVisible(shown);
}

void RecordGrid::applyWidths()
{
    if (!m_model)
        return;
    setColumnHidden(CursorTableModel::DeleteMarkColumn, !m_editing);
    setColumnWidth(CursorTableModel::DeleteMarkColumn, 24);
    const QList<GridColumn> &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        const int column = CursorTableModel::viewColumn(i);
        // A zero-width column keeps its field in the grid without showing it.
        setColumnHidden(column, cols.at(i).width == 0);
        if (cols.at(i).width > 0)
            setColumnWidth(column, cols.at(i).width);
    }
}

void RecordGrid::setEditing(bool editing)
{
    m_editing = editing;
    if (m_model)
        m_model->setReadOnly(!editing);
    setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                            : QAbstractItemView::NoEditTriggers);
    if (!editing && state() == QAbstractItemView::EditingState)
        closePersistentEditor(currentIndex());
    // The delete-mark column is shown or hidden by m_editing, so the flag has to be set before
    // this call.
    applyWidths();
}

bool RecordGrid::isDeleteMarkShown() const
{
    return m_model && !isColumnHidden(CursorTableModel::DeleteMarkColumn);
}

void RecordGrid::followCursor()
{
    if (!m_model || m_syncing)
        return;
    // The current row by identity: a row ticked for deletion stays shown, and may be current.
    const int row = m_model->rowOf(m_model->cursor().bookmark());
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 || isColumnHidden(column)) {
            column = CursorTableModel::viewColumn(0);
            while (column < m_model->columnCount() && isColumnHidden(column))
                ++column;
        }
        const QModelIndex target = m_model->index(row, column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
    tellUnreadable();
}

void RecordGrid::tellUnreadable()
{
    // Of the current row only: a grid full of such rows is told of them one by one, as the user comes to them.
    store::Cursor &c = m_model->cursor();
    const QList<GridColumn> &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        if (cols.at(i).width == 0)
            continue; // out of sight
        const int field = c.fieldIndex(cols.at(i).field);
        if (field >= 0)
            framework::tellUnreadable(c, field, this, [header = cols.at(i).header] { return header; });
    }
}

void RecordGrid::moveCursorTo(const QModelIndex &current)
{
    if (!m_model || m_syncing || !current.isValid())
        return;
    store::Cursor &c = m_model->cursor();
    const store::Bookmark row = m_model->bookmarkAt(current.row());
    if (c.bookmark() == row)
        return;
    // Reset on an error too, or the grid would never follow the cursor again.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    if (const int ordinal = m_model->ordinalAt(current.row()); ordinal >= 0) {
        c.goToVisible(ordinal);
    } else if (const store::Result r = c.goToDeleted(row); !r) {
        throw store::Error(r);
    }
}

} // namespace framework
