// The time column of a board page: one label per slot time of the page.
#pragma once

#include "board/scrollcontainer.h"

namespace store {
class Cursor;
}

namespace board {

class mysbcontv : public ScrollContainer
{
    Q_OBJECT
public:
    // Builds its labels from the begin times of `mytime` (field `begintime`), in their order.
    mysbcontv(store::Cursor &mytime, QWidget *parent = nullptr);
};

} // namespace board
