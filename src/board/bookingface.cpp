// The board's face of the booking rules: the decision's texts through the prompter.
#include "board/bookingface.h"

#include "framework/prompter.h"

namespace board {

using framework::Answer;
using framework::Buttons;
using framework::Icon;

// Any answer other than Ok counts as a no.
bool askQuestion(const Decision &decision)
{
    return framework::prompter().ask(decision.text, rulestext::Title, Buttons::OkCancel, Icon::Question) == Answer::Ok;
}

void showRefusal(const QString &text)
{
    framework::prompter().ask(text, rulestext::Title, Buttons::Ok, Icon::Warning);
}

// Each pass decides from the first rule again, with `agreed` keeping the questions already
// answered from being raised twice. The loop ends on a cancel, a refusal or a booking.
std::optional<Checked> check(
    const CellAction &action, clinic::BookingContext context, const std::function<clinic::BookingContext()> &read)
{
    Agreed agreed;
    for (;;) {
        const Decision d = decide(action, context, agreed, Moment::Check);
        if (d.kind == Decision::Ask) {
            if (!askQuestion(d))
                return std::nullopt;
            agreed = d.agreedWith(agreed);
            context = read();
            continue;
        }
        // The note's answer is ignored, so it holds nothing back: a refusal or the booking still
        // follows.
        if (d.freeQuotaNote)
            framework::prompter().ask(rulestext::FreeQuota, QString(), Buttons::Ok);
        if (d.kind == Decision::Refuse) {
            showRefusal(d.text);
            return std::nullopt;
        }
        // The agreements travel with the decision, so that a later commit can tell which questions
        // were answered.
        return Checked {d, agreed};
    }
}

} // namespace board
