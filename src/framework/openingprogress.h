// Qt's progress dialog over an opening that may take long, such as a board over a working period of years.
#pragma once

#include <QString>

#include <memory>

class QProgressDialog;

namespace framework {

// The dialog stays hidden while the opening is quick: it comes up only once the work has lasted longer than the
// delay and more steps remain. It has no cancel button unless the work may be given up (a wait that has written
// nothing yet): an opening is not undone half-way. While it is up it keeps input away from the program's windows.
// The dialog closes when the object goes.
class OpeningProgress
{
public:
    // `showAfterMs` is the delay for this dialog alone; -1 takes the delay set for every opening.
    OpeningProgress(const QString &label, int steps, int showAfterMs = -1);
    ~OpeningProgress();
    OpeningProgress(const OpeningProgress &) = delete;
    OpeningProgress &operator=(const OpeningProgress &) = delete;

    // The total may grow once the opening knows how much work it has.
    void setSteps(int steps);
    void advance(int by = 1);
    // What the opening does now.
    void setLabel(const QString &label);

    // Gives the dialog a cancel button with this text (and Esc); cancelled() tells whether it was used.
    void allowCancel(const QString &text);
    bool cancelled() const;

    // The delay before the dialog may come up; tests set 0 to see it at the first step.
    static void setDelayMs(int ms);
    static int delayMs();

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int m_done = 0;
};

} // namespace framework
