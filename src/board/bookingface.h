// The board's face of the booking rules: it shows the question, the note or the refusal that the decision
// holds, and goes on as the user answers.
#pragma once

#include "board/bookingdecision.h"

#include <functional>
#include <optional>

namespace board {

// A question: true on OK, false on Cancel.
bool askQuestion(const Decision &decision);
// A refusal: only OK.
void showRefusal(const QString &text);

// The check of a cell action as the user meets it, on what `read` gives (read before, as `context`): each
// question the decision raises is asked, and on OK the stored rows are read again, as they are after the time
// the question was on screen, and the check goes on after it; then the free-quota note and a refusal are shown.
// The booking decided and what the user agreed to; nothing when refused or cancelled.
struct Checked
{
    Decision decision;
    Agreed agreed;
};
std::optional<Checked> check(
    const CellAction &action, clinic::BookingContext context, const std::function<clinic::BookingContext()> &read);

} // namespace board
