// The page frame of the board: tab buttons that wrap onto as many rows as they need, over a stack of pages.
// Ctrl+PgUp and Ctrl+PgDown step between pages, as in tab widgets. The rows take at most half the frame's
// height; more rows than that scroll, so that on a small or scaled screen the grid keeps its room.
#pragma once

#include <QWidget>

#include <vector>

class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace board {

class PageFrame : public QWidget
{
    Q_OBJECT
public:
    // Pages stand this far from the frame's left edge (the frame's border line and its margin).
    static constexpr int PageLeft = 3;
    // A row of tabs: an 8-point caption in a box of one pixel less, so that many pages take few pixels.
    static constexpr int TabRowHeight = 20;

    explicit PageFrame(QWidget *parent = nullptr);

    // Adds a page with the caption on its tab; pages are numbered from 1.
    QWidget *addPage(const QString &caption);
    int pageCount() const { return int(m_pages.size()); }
    QWidget *page(int number) const; // nullptr outside 1..pageCount()
    QString pageCaption(int number) const;
    QToolButton *tabButton(int number) const;

    int activePage() const { return m_active; } // 0 when there are no pages
    void setActivePage(int number);

    // The height of a page's inner area, below the tab rows; Height() - PageHeight() is the tab rows' height.
    int PageHeight() const;
    int Height() const { return height(); }
    int tabRowsHeight() const { return m_tabsHeight; }
    // Lays the tabs and the pages out for the present size (also before the frame is first shown).
    void relayout() { layoutTabs(); }

signals:
    void activePageChanged(int number);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutTabs();
    void step(int delta); // to the page delta places on, if there is one

    struct Page
    {
        QToolButton *tab;
        QWidget *widget;
    };
    std::vector<Page> m_pages;
    QScrollArea *m_tabArea; // the tab rows as far as they are shown
    QWidget *m_tabStrip; // every row of tabs
    QWidget *m_area; // holds the pages; one is visible at a time
    int m_active = 0;
    int m_tabsHeight = 0;
};

} // namespace board
