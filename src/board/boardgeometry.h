// The board's pixel geometry, on which the cell hit-test relies, and the hit-test itself.
#pragma once

#include <QString>

namespace board {

struct Geometry
{
    static constexpr int FrameLeft = 75; // the page frame's left edge in the form
    static constexpr int PaneLeft = 50; // header and grid panes within a page; the time column's width
    static constexpr int HeaderHeight = 30; // the header's height; the grid pane's top within a page
    static constexpr int HeaderDateTop = 0;
    static constexpr int HeaderWeekdayTop = 12;
    static constexpr int ColumnPitch = 40; // a day column: 39 pixels of cell and the grid line
    static constexpr int RowPitch = 20;
    static constexpr int GridLeftInForm = 128; // form's left edge to the unscrolled grid's left edge

    // The 1-based grid column and row under a point of the form. left and top are the grid client area's
    // offsets (0 unscrolled, negative when scrolled); frameHeight and pageHeight those of the page frame.
    static int hitColumn(int x, int left);
    static int hitRow(int y, int top, int frameHeight, int pageHeight);
};

} // namespace board
