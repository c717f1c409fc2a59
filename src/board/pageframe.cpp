// The page frame of the board: tab buttons that wrap onto as many rows as they need, over a stack of pages.
// The tabs are compact (a small font, little padding), so that a hundred pages still leave most of the
// board to the grid.
#include "board/pageframe.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

namespace board {

namespace {

constexpr int TabGap = 1;

// The same box in both states, so that choosing a page never changes a tab's width and the rows stay put.
const char *const TabStyle = "QToolButton { border: 1px solid palette(mid); border-radius: 2px; padding: 0px 3px;"
                             " font-size: 8pt;"
                             " background: palette(button); color: palette(button-text); }"
                             "QToolButton:hover:!checked { background: palette(light); }"
                             "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
                             " border-color: palette(shadow); }";

// A page tab as assistive technology sees it: a page tab named by its caption, selected when its page shows.
class PageTabAccessible : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QToolButton *tab) : QAccessibleWidget(tab, QAccessible::PageTab) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            button()->click();
    }

private:
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
};

QAccessibleInterface *pageTabFactory(const QString &, QObject *object)
{
    auto *tab = qobject_cast<QToolButton *>(object);
    if (tab && tab->property("pageTab").toBool())
        return new PageTabAccessible(tab);
    return nullptr;
}

} // namespace

PageFrame::PageFrame(QWidget *parent)
    : QWidget(parent), m_tabArea(new QScrollArea(this)), m_tabStrip(new QWidget), m_area(new QWidget(this))
{
    // The tab rows' area draws nothing of its own: the frame's border and line show through it.
    m_tabArea->setObjectName(QStringLiteral("pgfexecproc_tabs"));
    m_tabArea->setFrameShape(QFrame::NoFrame);
    m_tabArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tabArea->verticalScrollBar()->setAccessibleName(QStringLiteral("Прокрутка закладок"));
    m_tabArea->setWidgetResizable(false);
    m_tabArea->viewport()->setAutoFillBackground(false);
    m_tabStrip->setAutoFillBackground(false);
    m_tabArea->setWidget(m_tabStrip);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pageTabFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setObjectName(QStringLiteral("pgfexecproc"));
    m_area->setObjectName(QStringLiteral("pgfexecproc_pages"));

    const std::pair<QKeySequence, int> steps[]
        = {{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1}, {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto &[keys, delta] : steps) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, d = delta] { step(d); });
    }
    layoutTabs();
}

QWidget *PageFrame::addPage(const QString &caption)
{
    const int number = pageCount() + 1;
    auto *tab = new QToolButton(m_tabStrip);
    tab->setProperty("pageTab", true);
    tab->setStyleSheet(QString::fromLatin1(TabStyle));
    tab->setText(caption);
    tab->setAccessibleName(caption);
    tab->setCheckable(true);
    tab->setAutoRaise(false);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tab->setObjectName(QStringLiteral("tab%1").arg(number));
    tab->show();
    auto *widget = new QWidget(m_area);
    widget->setObjectName(QStringLiteral("Page%1").arg(number));
    widget->setAutoFillBackground(true);
    widget->hide();
    connect(tab, &QToolButton::clicked, this, [this, number] { setActivePage(number); });
    m_pages.push_back({tab, widget});
    layoutTabs();
    if (m_active == 0)
        setActivePage(number);
    return widget;
}

QWidget *PageFrame::page(int number) const
{
    if (number < 1 || number > pageCount())
        return nullptr;
    return m_pages[number - 1].widget;
}

QString PageFrame::pageCaption(int number) const
{
    if (number < 1 || number > pageCount())
        return {};
    return m_pages[number - 1].tab->text();
}

QToolButton *PageFrame::tabButton(int number) const
{
    if (number < 1 || number > pageCount())
        return nullptr;
    return m_pages[number - 1].tab;
}

void PageFrame::setActivePage(int number)
{
    if (number < 1 || number > pageCount())
        return;
    for (int i = 1; i <= pageCount(); ++i) {
        m_pages[i - 1].tab->setChecked(i == number);
        m_pages[i - 1].widget->setVisible(i == number);
    }
    m_tabArea->ensureWidgetVisible(m_pages[number - 1].tab, 0, 0);
    if (m_active == number)
        return;
    const int previous = m_active;
    m_active = number;
    if (QAccessible::isActive()) {
        for (int changed : {previous, number}) {
            if (changed < 1)
                continue;
            QAccessible::State selection;
            selection.selected = true;
            QAccessibleStateChangeEvent event(m_pages[changed - 1].tab, selection);
            QAccessible::updateAccessibility(&event);
        }
    }
    emit activePageChanged(number);
}

void PageFrame::step(int delta)
{
    setActivePage(m_active + delta);
}

int PageFrame::PageHeight() const
{
    return height() - m_tabsHeight;
}

void PageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void PageFrame::layoutTabs()
{
    // Tabs flow left to right and start a new row when the next one would not fit whole.
    const auto flow = [this](int width) {
        const int available = qMax(1, width - PageLeft);
        int x = PageLeft;
        int row = 0;
        for (const Page &page : m_pages) {
            const int w = qMin(page.tab->sizeHint().width() + 4, available);
            if (x > PageLeft && x + w > PageLeft + available) {
                ++row;
                x = PageLeft;
            }
            page.tab->setGeometry(x, row * TabRowHeight, w, TabRowHeight - TabGap);
            x += w + TabGap;
        }
        return row + 1;
    };
    int rows = flow(width());
    const int shownRows = qMax(1, height() / 2 / TabRowHeight);
    const bool scrolls = !m_pages.empty() && rows > shownRows;
    const int barWidth = scrolls ? m_tabArea->verticalScrollBar()->sizeHint().width() : 0;
    if (scrolls)
        rows = flow(width() - barWidth);
    m_tabStrip->resize(qMax(0, width() - barWidth), rows * TabRowHeight);
    m_tabsHeight = m_pages.empty() ? TabRowHeight : qMin(rows, shownRows) * TabRowHeight;
    m_tabArea->setGeometry(0, 0, width(), m_tabsHeight);
    if (m_active > 0)
        m_tabArea->ensureWidgetVisible(m_pages[m_active - 1].tab, 0, 0);
    // The page's inner area starts right below the tab rows and reaches the frame's bottom edge.
    m_area->setGeometry(PageLeft, m_tabsHeight, qMax(0, width() - PageLeft), qMax(0, height() - m_tabsHeight));
    for (const Page &page : m_pages)
        page.widget->setGeometry(0, 0, m_area->width(), m_area->height());
    update();
}

void PageFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, PageLeft, height()), palette().color(QPalette::Mid));
    painter.fillRect(QRect(PageLeft, m_tabsHeight - 1, width() - PageLeft, 1), palette().color(QPalette::Dark));
}

} // namespace board
