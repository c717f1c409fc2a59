// The date header of a board page: two lines of labels per day, the day of the month and the weekday.
#pragma once

#include "board/scrollcontainer.h"

namespace store {
class Cursor;
}

namespace board {

class mysbconth : public ScrollContainer
{
    Q_OBJECT
public:
    // Builds its labels from the days of `mydates` (fields `mydate`, `cmydate`), in their order.
    mysbconth(store::Cursor &mydates, QWidget *parent = nullptr);
};

} // namespace board
