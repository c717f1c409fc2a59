// Keys a box of digits takes and refuses: a date, date-time or time box whose input mask takes digits only.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

namespace framework {

// The box takes what it shows, typed or pasted, and refuses the rest:
// - a separator typed where the mask has already stepped over it (the blank between a date and its time, the
//   point after a day's two digits) is taken as typed, not as a blank in the next place;
// - a separator typed after fewer digits than its group holds ends the group: "1." gives "01.";
// - a pasted value, with or without its separators and with blanks around it, replaces the whole box,
//   laid out as the box shows it;
// - a key (or a paste) that types anything but digits, blanks and the mask's separators, a letter say, is
//   refused instead of letting the mask empty the selection it was typed over: the box keeps what it shows
//   and `refuse` tells the user. The box's signals are held while `refuse` runs, so that a message that takes
//   the focus does not make the box read as left.
void refuseNonDigits(QLineEdit *box, std::function<void()> refuse);

// A pasted text laid out in the places of an input mask of digits ("00.00.0000 00:00:00"): its digits alone,
// as many as the mask has places, or its groups of digits, one for each group of the mask, a group of one
// digit where the mask has two taking a zero before it. Nothing when the text is not a whole value in one
// of these forms.
std::optional<QString> layOutForMask(const QString &mask, const QString &text);

} // namespace framework
