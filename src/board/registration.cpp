// How the rest of the program opens the board: its entry in the registry of forms, and opening it for a patient.
#include "board/registration.h"

#include "board/frmschedule.h"
#include "framework/appcontext.h"

#include <memory>

namespace board {

void registerForms(framework::FormRegistry &registry)
{
    registry.add(QStringLiteral("frmschedule"), [] { return new frmschedule(); });
}

frmschedule *openSchedule(int patcode)
{
    // Owned here until it is shown, so that a board whose tables fail to open goes away again.
    auto form = std::make_unique<frmschedule>(patcode);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->load();
    frmschedule *shown = form.release();
    framework::showForm(shown);
    return shown;
}

} // namespace board
