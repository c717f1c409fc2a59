// Moving through the toolbar's table and telling where its pointer stands, apart from the widget: the moves
// of the navigation buttons and the edges (first record, last record) that enable them.
#pragma once

#include <QString>

namespace store {
class Cursor;
}

namespace framework {

// Moves as the navigation buttons do: "TOP", "END", "NEXT" or "PREV" (letter case ignored); says whether the
// pointer now stands at the first and at the last record.
void navigateTable(store::Cursor &cursor, const QString &direction, bool &topFile, bool &endFile);

// Finds out, by a look one record either way, whether the pointer stands at the first or the last record,
// keeping what is already known; a pointer before the first or past the last record is put on it.
void settleEdges(store::Cursor &cursor, bool &topFile, bool &endFile);

} // namespace framework
