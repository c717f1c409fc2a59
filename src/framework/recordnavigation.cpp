// The navigation buttons' moves and the edges of the toolbar's table.
#include "framework/recordnavigation.h"

#include "store/cursor.h"

namespace framework {

// Moves the record pointer and tells through two flags, kept by the caller, whether it stands at
// an edge. navigateTable makes the move, and an unknown direction changes neither pointer nor
// flags. After "NEXT" or "PREV" the flags tell only of a pointer that ran off an end; settleEdges
// finds the edge from the record itself.
void navigateTable(store::Cursor &c, const QString &direction, bool &topFile, bool &endFile)
{
    const QString d = direction.toUpper();
    if (d == QLatin1String("TOP")) {
        c.goTop();
        topFile = true;
        endFile = c.recordCount() == 0;
    } else if (d == QLatin1String("END")) {
        c.goBottom();
        topFile = false;
        endFile = true;
    } else if (d == QLatin1String("NEXT")) {
        if (!c.eof())
            c.skip(1);
        topFile = c.bof();
        endFile = c.eof();
    } else if (d == QLatin1String("PREV")) {
        if (!c.bof())
            c.skip(-1);
        topFile = c.bof();
        endFile = c.eof();
    }
}

void settleEdges(store::Cursor &c, bool &topFile, bool &endFile)
{
    if (c.eof())
        endFile = true;
    if (!endFile) {
        c.skip(1);
        endFile = c.eof();
        c.skip(-1);
    }
    if (endFile)
        c.goBottom();
    if (c.bof() || c.eof())
        topFile = true;
    if (!topFile) {
        // This step is undone only if it found a record; if it ran off the top, the goTop below
        // puts the pointer back.
        c.skip(-1);
        topFile = c.bof();
        if (!topFile)
            c.skip(1);
    }
    if (topFile)
        c.goTop();
}

} // namespace framework
