// The page frame of the board: tab buttons that wrap onto as many rows as they need, over a stack of pages.
// The tabs are compact (a small font, little padding), so that a hundred pages still leave most of the
// board to the grid; beyond what half the board holds, the page list stands in their place.
#include "board/pageframe.h"

#include "board/pagechooser.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>

#include <functional>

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
    : QWidget(parent), m_tabStrip(new QWidget(this)), m_chooser(new PageChooser(this)), m_area(new QWidget(this))
{
    // The tab rows draw nothing of their own: the frame's border and line show through them. One style for
    // every tab, set once: hundreds of tabs each with a sheet of its own take long to polish.
    m_tabStrip->setObjectName(QStringLiteral("pgfexecproc_tabs"));
    m_tabStrip->setAutoFillBackground(false);
    m_tabStrip->setStyleSheet(QString::fromLatin1(TabStyle));
    m_chooser->hide();
    connect(m_chooser, &PageChooser::pageChosen, this, [this](int number) {
        setActivePage(number);
        emit pageChosen(number);
    });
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

QWidget *PageFrame::addPage(const QString &caption, const QStringList &names)
{
    const int number = pageCount() + 1;
    auto *tab = new QToolButton(m_tabStrip);
    tab->setProperty("pageTab", true);
    tab->setText(caption);
    tab->setAccessibleName(caption);
    tab->setCheckable(true);
    tab->setAutoRaise(false);
    tab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tab->setObjectName(QStringLiteral("tab%1").arg(number));
    tab->setVisible(!m_listMode);
    m_chooser->addPage(caption, names.isEmpty() ? QStringList {caption} : names);
    auto *widget = new QWidget(m_area);
    widget->setObjectName(QStringLiteral("Page%1").arg(number));
    widget->setAutoFillBackground(true);
    widget->hide();
    connect(tab, &QToolButton::clicked, this, [this, number] { setActivePage(number); });
    m_pages.push_back({tab, widget, tab->sizeHint().width() + 4});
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
    m_chooser->setShownPage(number);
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
    // The rows are counted first; the tabs are placed only when they are shown.
    const int available = qMax(1, width() - PageLeft);
    const auto flow = [&](const std::function<void(const Page &, int x, int row, int w)> &place) {
        int x = PageLeft;
        int row = 0;
        for (const Page &page : m_pages) {
            const int w = qMin(page.tabWidth, available);
            if (x > PageLeft && x + w > PageLeft + available) {
                ++row;
                x = PageLeft;
            }
            if (place)
                place(page, x, row, w);
            x += w + TabGap;
        }
        return row + 1;
    };
    const int rows = flow({});
    const bool listMode = !m_pages.empty() && rows * TabRowHeight > height() / 2;
    if (listMode != m_listMode) {
        const bool hadFocus = m_chooser->isAncestorOf(focusWidget());
        m_listMode = listMode;
        m_chooser->setVisible(listMode);
        m_tabStrip->setVisible(!listMode);
        for (const Page &page : m_pages)
            page.tab->setVisible(!listMode);
        if (hadFocus && !listMode && m_active > 0)
            m_pages[m_active - 1].widget->setFocus(Qt::OtherFocusReason);
    }
    if (listMode) {
        m_tabsHeight = ChooserHeight;
        m_chooser->setGeometry(PageLeft, 0, available, ChooserHeight - TabGap);
    } else {
        flow([](const Page &page, int x, int row, int w) {
            page.tab->setGeometry(x, row * TabRowHeight, w, TabRowHeight - TabGap);
        });
        m_tabsHeight = m_pages.empty() ? TabRowHeight : rows * TabRowHeight;
        m_tabStrip->setGeometry(0, 0, width(), m_tabsHeight);
    }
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
