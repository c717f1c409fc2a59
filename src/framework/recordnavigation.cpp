// The navigation buttons' moves and the edges of the toolbar's table, across the edges of a window.
#include "framework/recordnavigation.h"

#include "store/cursor.h"

namespace framework {

namespace {

// One record forward, into the rows after the window when it ends there; windows that hold nothing (their
// rows deleted meanwhile) are passed over. Past the last record of all it stands at EOF.
void forward(store::Cursor &c, TableWindow *window)
{
    if (!c.eof())
        c.skip(1);
    while (window && c.eof() && window->loadNext())
        c.goTop();
}

void backward(store::Cursor &c, TableWindow *window)
{
    if (!c.bof())
        c.skip(-1);
    while (window && c.bof() && window->loadPrevious())
        c.goBottom();
}

bool moreAfter(const TableWindow *window)
{
    return window && window->hasNext();
}

bool moreBefore(const TableWindow *window)
{
    return window && window->hasPrevious();
}

} // namespace

void navigateTable(store::Cursor &c, const QString &direction, bool &topFile, bool &endFile, TableWindow *window)
{
    const QString d = direction.toUpper();
    if (d == QLatin1String("TOP")) {
        if (moreBefore(window))
            window->loadFirst();
        c.goTop();
        while (window && c.eof() && window->loadNext())
            c.goTop();
        topFile = true;
        endFile = c.recordCount() == 0;
    } else if (d == QLatin1String("END")) {
        if (moreAfter(window))
            window->loadLast();
        c.goBottom();
        while (window && c.eof() && window->loadPrevious())
            c.goBottom();
        topFile = false;
        endFile = true;
    } else if (d == QLatin1String("NEXT")) {
        forward(c, window);
        topFile = c.bof();
        endFile = c.eof();
    } else if (d == QLatin1String("PREV")) {
        backward(c, window);
        topFile = c.bof();
        endFile = c.eof();
    }
}

void settleEdges(store::Cursor &c, bool &topFile, bool &endFile, TableWindow *window)
{
    if (c.eof())
        endFile = true;
    if (!endFile) {
        // The window's last row has a next one when rows stand after the window: nothing needs loading to know.
        c.skip(1);
        endFile = c.eof() && !moreAfter(window);
        c.skip(-1);
    }
    if (endFile) {
        if (moreAfter(window))
            window->loadLast();
        c.goBottom();
    }
    if (c.bof() || c.eof())
        topFile = true;
    if (!topFile) {
        c.skip(-1);
        const bool first = c.bof();
        topFile = first && !moreBefore(window);
        if (!first)
            c.skip(1);
        else if (!topFile)
            c.goTop(); // back on the window's first row, which has rows before it
    }
    if (topFile) {
        if (moreBefore(window))
            window->loadFirst();
        c.goTop();
    }
}

void moveAfterDeletion(store::Cursor &c, TableWindow *window)
{
    forward(c, window);
    if (c.eof() && !c.bof())
        c.skip(-1);
}

} // namespace framework
