// The board's pixel geometry, on which the cell hit-test relies, and the hit-test itself.
#include "board/boardgeometry.h"

#include <cmath>

namespace board {

static_assert(Geometry::FrameLeft + Geometry::PaneLeft + 3 == Geometry::GridLeftInForm);

int Geometry::hitColumn(int x, int left)
{
    return int(std::trunc(double(x - left - GridLeftInForm) / ColumnPitch)) + 1;
}

int Geometry::hitRow(int y, int top, int frameHeight, int pageHeight)
{
    return int(std::trunc(double(y - top - (HeaderHeight + frameHeight - pageHeight)) / RowPitch)) + 1;
}

} // namespace board
