// One column of a grid over a cursor: the field it shows, its header, its width and its background rule.
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace store {
class Cursor;
}

namespace framework {

struct GridColumn
{
    QString field;
    QString header;
    int width = -1; // -1: as the view sizes it; 0: a zero-width column that holds its field out of sight
    bool readOnly = false; // never editable, whatever the mode
    // Background of one cell, given the cursor and the row's position among the visible rows.
    std::function<std::optional<QColor>(const store::Cursor &cursor, int ordinal)> background;

    static GridColumn of(const QString &field, const QString &header, int width = -1, bool readOnly = false)
    {
        GridColumn c;
        c.field = field;
        c.header = header;
        c.width = width;
        c.readOnly = readOnly;
        return c;
    }
};

} // namespace framework
