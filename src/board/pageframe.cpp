// The page frame of the board: tab buttons that wrap onto as many rows as they need, over a stack of pages.
#include "board/pageframe.h"

#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

namespace board {

namespace {
constexpr int TabRowHeight = 24;
constexpr int TabGap = 1;
} // namespace

PageFrame::PageFrame(QWidget *parent) : QWidget(parent), m_area(new QWidget(this))
{
    setObjectName(QStringLiteral("pgfexecproc"));
    m_area->setObjectName(QStringLiteral("pgfexecproc_pages"));
    layoutTabs();
}

QWidget *PageFrame::addPage(const QString &caption)
{
    const int number = pageCount() + 1;
    auto *tab = new QToolButton(this);
    tab->setText(caption);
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
    if (m_active == number)
        return;
    m_active = number;
    emit activePageChanged(number);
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
    const int available = qMax(1, width() - PageLeft);
    int x = PageLeft;
    int row = 0;
    for (const Page &page : m_pages) {
        const int w = qMin(page.tab->sizeHint().width() + 8, available);
        if (x > PageLeft && x + w > PageLeft + available) {
            ++row;
            x = PageLeft;
        }
        page.tab->setGeometry(x, row * TabRowHeight, w, TabRowHeight - TabGap);
        x += w + TabGap;
    }
    m_tabsHeight = m_pages.empty() ? TabRowHeight : (row + 1) * TabRowHeight;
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
