// Keys a box of digits refuses: a date, date-time or time box whose input mask takes digits only.
#pragma once

#include <functional>

class QLineEdit;

namespace framework {

// The box refuses a key (or a paste) that types anything but digits, blanks and its mask's separators,
// a letter say, instead of letting the mask empty the selection it was typed over: the box keeps what it
// shows and `refuse` tells the user. The box's signals are held while `refuse` runs, so that a message
// that takes the focus does not make the box read as left.
void refuseNonDigits(QLineEdit *box, std::function<void()> refuse);

} // namespace framework
