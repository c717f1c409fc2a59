// The page frame of the board: tab buttons that wrap onto as many rows as they need, over a stack of pages.
// Ctrl+PgUp and Ctrl+PgDown step between pages, as in tab widgets. When the rows would take more than half
// of the frame's height, a list that filters as a name is typed takes their place, so that on a small or
// scaled screen, or with hundreds of pages, the grid keeps its room.
#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QToolButton;

namespace board {

class PageChooser;

class PageFrame : public QWidget
{
    Q_OBJECT
public:
    // Pages stand this far from the frame's left edge (the frame's border line and its margin).
    static constexpr int PageLeft = 3;
    // A row of tabs: an 8-point caption in a box of one pixel less, so that many pages take few pixels.
    static constexpr int TabRowHeight = 20;
    // The page list's height, in place of the tab rows: its filter line and five captions.
    static constexpr int ChooserHeight = 6 * TabRowHeight;

    explicit PageFrame(QWidget *parent = nullptr);

    // Adds a page with the caption on its tab; pages are numbered from 1. `names` are what the page list
    // finds the page by (its caption when none are given). The tabs are laid out by relayout() or a resize.
    QWidget *addPage(const QString &caption, const QStringList &names = {});
    int pageCount() const { return int(m_pages.size()); }
    QWidget *page(int number) const; // nullptr outside 1..pageCount()
    QString pageCaption(int number) const;
    QToolButton *tabButton(int number) const;
    // Whether the pages are chosen from the page list (the tab rows would take more than half the frame).
    bool choosesFromList() const { return m_listMode; }
    PageChooser *chooser() const { return m_chooser; }

    int activePage() const { return m_active; } // 0 when there are no pages
    void setActivePage(int number);

    // The height of a page's inner area, below the tab rows or the page list; Height() - PageHeight() is the
    // height of those.
    int PageHeight() const;
    int Height() const { return height(); }
    int tabRowsHeight() const { return m_tabsHeight; }
    // Lays the tabs and the pages out for the present size (also before the frame is first shown).
    void relayout() { layoutTabs(); }

signals:
    void activePageChanged(int number);
    void pageChosen(int number); // from the page list, by Enter or a click: the page is active by then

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
        int tabWidth; // the caption's whole width, measured once
    };
    std::vector<Page> m_pages;
    QWidget *m_tabStrip; // every row of tabs
    PageChooser *m_chooser; // in place of the tabs when they would take too much room
    bool m_listMode = false;
    QWidget *m_area; // holds the pages; one is visible at a time
    int m_active = 0;
    int m_tabsHeight = 0;
};

} // namespace board
