// The board's pages chosen from a list that filters as a name is typed: for boards with more pages than
// their tabs leave room for.
#include "board/pagechooser.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <utility>

namespace board {

namespace {

// Offers the board's pages in a list narrowed by typed words, and emits pageChosen when one is
// clicked or opened with Enter. PageListModel holds the captions and marks the shown page bold;
// PageChooser keeps the searchable names in m_names, row for row with the model, and hides rows
// that do not match. Rows count from 0 and page numbers from 1. The shown page, set through
// setShownPage, is separate from the list's cursor, which typing and arrow keys move.
constexpr int FilterWidth = 260;
constexpr int Gap = 6;
constexpr int LineHeight = 20;

// Case folded, and Ё taken for Е, as people type it either way.
QString folded(const QString &text)
{
    QString out = text.toCaseFolded();
    // Case folding has already turned Ё into ё, so replacing the small letter covers both.
    out.replace(QChar(0x0451), QChar(0x0435));
    return out;
}

bool opens(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

void PageListModel::append(const QString &caption)
{
    beginInsertRows({}, int(m_captions.size()), int(m_captions.size()));
    m_captions.append(caption);
    endInsertRows();
}

void PageListModel::setShown(int row)
{
    // Both the row that loses the bold font and the one that gains it must be redrawn. Going from
    // row 2 to row 5 announces 2 and 5; a row of -1, meaning none, is skipped.
    const int was = std::exchange(m_shown, row);
    for (int changed : {was, row}) {
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed), index(changed), {Qt::FontRole});
    }
}

int PageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant PageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_captions[index.row()];
    case Qt::FontRole:
        if (index.row() == m_shown) {
            QFont bold;
            bold.setPointSize(8);
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

const QString PageChooser::Placeholder = QStringLiteral("Исполнитель или процедура");
const QString PageChooser::FilterName = QStringLiteral("Поиск страницы");
const QString PageChooser::ListName = QStringLiteral("Страницы");

PageChooser::PageChooser(QWidget *parent)
    : QWidget(parent),
      m_filter(new QLineEdit(this)),
      m_shown(new QLabel(this)),
      m_list(new QListView(this)),
      m_model(new PageListModel(this))
{
    setObjectName(QStringLiteral("pgfexecproc_chooser"));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    m_filter->setObjectName(QStringLiteral("pageFilter"));
    m_filter->setPlaceholderText(Placeholder);
    m_filter->setAccessibleName(FilterName);
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    QFont bold = small;
    bold.setBold(true);
    m_shown->setObjectName(QStringLiteral("shownPage"));
    m_shown->setFont(bold);
    m_list->setObjectName(QStringLiteral("pageList"));
    m_list->setAccessibleName(ListName);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(m_model);
    m_list->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &PageChooser::applyFilter);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
}

void PageChooser::addPage(const QString &caption, const QStringList &names)
{
    m_model->append(caption);
    m_names.append(names);
    // The list's height depends on the height of a row, which can be measured once the first row
    // exists.
    if (m_model->rowCount() == 1)
        layoutList();
    // A page added while a filter is typed must obey it at once, as applyFilter runs just when the
    // text changes.
    if (!matches(m_filter->text(), names))
        m_list->setRowHidden(int(m_names.size()) - 1, true);
}

bool PageChooser::shows(int row) const
{
    return row >= 0 && row < m_model->rowCount() && !m_list->isRowHidden(row);
}

int PageChooser::currentRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PageChooser::setCurrentRow(int row)
{
    const QModelIndex index = m_model->index(row);
    m_list->setCurrentIndex(index);
    if (index.isValid())
        m_list->scrollTo(index);
}

void PageChooser::setShownPage(int number)
{
    m_shownPage = number;
    m_model->setShown(number - 1);
    const QModelIndex index = m_model->index(number - 1);
    m_shown->setText(index.isValid() ? index.data().toString() : QString());
    // When the filter hides the page, the label and the bold row still change but the cursor stays
    // where it is.
    if (shows(number - 1))
        setCurrentRow(number - 1);
}

QList<int> PageChooser::matchingPages() const
{
    QList<int> out;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (shows(row))
            out.append(row + 1);
    return out;
}

// Each typed word has to occur in at least one name, in whatever order, and different words may
// hit different names: "мас ива" matches a page named "Иванов" and "Массаж", "мас душ" does not.
// Empty text has no words and matches everything.
bool PageChooser::matches(const QString &typed, const QStringList &names)
{
    const QStringList words = folded(typed).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList haystack;
    for (const QString &name : names)
        haystack.append(folded(name));
    for (const QString &word : words) {
        const bool found
            = std::any_of(haystack.cbegin(), haystack.cend(), [&](const QString &name) { return name.contains(word); });
        if (!found)
            return false;
    }
    return true;
}

void PageChooser::applyFilter()
{
    const QString typed = m_filter->text();
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_list->setRowHidden(row, !matches(typed, m_names[row]));
    // The cursor stays on a page that still matches, the shown one first; else it goes to the first match.
    if (!shows(currentRow())) {
        const QList<int> left = matchingPages();
        if (shows(m_shownPage - 1))
            setCurrentRow(m_shownPage - 1);
        else
            setCurrentRow(left.isEmpty() ? -1 : left.first() - 1);
    } else {
        // Setting the same row again scrolls it into view, since rows shown or hidden above it may
        // have shifted it.
        setCurrentRow(currentRow());
    }
}

void PageChooser::choose(int row)
{
    if (shows(row))
        emit pageChosen(row + 1);
}

bool PageChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_filter) {
        // The arrows move through the list while the typing stays in the line; Enter opens the page.
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (key->modifiers() & Qt::ControlModifier)
                return false; // Ctrl+PgUp and Ctrl+PgDown step between pages
            // With no visible cursor the first key press just puts it on the first match and is
            // used up by that.
            if (!shows(currentRow())) {
                const QList<int> left = matchingPages();
                if (!left.isEmpty())
                    setCurrentRow(left.first() - 1);
                return true;
            }
            // The list carries this same filter, so the event comes back with watched equal to
            // m_list, passes through to the base class and then moves the list's cursor.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        default:
            break;
        }
    }
    if (opens(key) && (watched == m_filter || watched == m_list)) {
        const QList<int> left = matchingPages();
        if (shows(currentRow()))
            choose(currentRow());
        else if (!left.isEmpty())
            choose(left.first() - 1);
        // Enter is consumed even when nothing matches, so it does not travel on to a parent
        // widget.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PageChooser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At width 600 the line takes 260 and the label 334 from x 266; at width 200 the line takes
    // all and the label gets 0.
    const int filterWidth = qMin(FilterWidth, width());
    m_filter->setGeometry(0, 0, filterWidth, LineHeight);
    m_shown->setGeometry(filterWidth + Gap, 0, qMax(0, width() - filterWidth - Gap), LineHeight);
    layoutList();
}

void PageChooser::layoutList()
{
    // As many whole captions as fit: none is cut at the list's bottom edge.
    int listHeight = qMax(0, height() - LineHeight - 2);
    const int rowHeight = m_model->rowCount() > 0 ? m_list->sizeHintForRow(0) : 0;
    if (rowHeight > 0) {
        const int frame = 2 * m_list->frameWidth();
        // With 178 pixels to fill, a frame of 2 and rows of 17, 176 / 17 gives 10 rows and a
        // height of 172. At least one row is kept however low the widget is.
        listHeight = frame + qMax(1, (listHeight - frame) / rowHeight) * rowHeight;
    }
    m_list->setGeometry(0, LineHeight + 1, width(), listHeight);
}

} // namespace board
