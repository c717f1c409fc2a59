// Moving through the toolbar's table and telling where its pointer stands, apart from the widget: the moves
// of the navigation buttons and the edges (first record, last record) that enable them.
#pragma once

#include <QString>

namespace store {
class Cursor;
}

namespace framework {

// A driven table of which only a part of its order is loaded: a window. The moves that reach the window's edge
// ask it for the rows beyond; while the window spans the whole table it answers like a table read whole.
class TableWindow
{
public:
    virtual ~TableWindow() = default;
    virtual const store::Cursor &table() const = 0;
    // Whether rows stand after, or before, the loaded ones (as known when the window was loaded).
    virtual bool hasNext() const = 0;
    virtual bool hasPrevious() const = 0;
    // Load the first, or the last, rows of the order.
    virtual void loadFirst() = 0;
    virtual void loadLast() = 0;
    // Load the rows right after, or right before, the loaded ones; false when there are none and nothing moved.
    virtual bool loadNext() = 0;
    virtual bool loadPrevious() = 0;
};

// Moves as the navigation buttons do: "TOP", "END", "NEXT" or "PREV" (letter case ignored); says whether the
// pointer now stands at the first and at the last record. A window, when given, is the cursor's.
void navigateTable(
    store::Cursor &cursor, const QString &direction, bool &topFile, bool &endFile, TableWindow *window = nullptr);

// Finds out, by a look one record either way, whether the pointer stands at the first or the last record,
// keeping what is already known; a pointer before the first or past the last record is put on it.
void settleEdges(store::Cursor &cursor, bool &topFile, bool &endFile, TableWindow *window = nullptr);

// After the current record was deleted and saved: the next record, or the last one when none follows.
void moveAfterDeletion(store::Cursor &cursor, TableWindow *window = nullptr);

} // namespace framework
