// How the rest of the program opens the board: its entry in the registry of forms, and opening it for a patient.
#include "board/registration.h"

#include "board/frmschedule.h"
#include "framework/appcontext.h"

namespace board {

void registerForms(framework::FormRegistry &registry)
{
    registry.add(QStringLiteral("frmschedule"), [] { return new frmschedule(); });
}

frmschedule *openSchedule(int patcode)
{
    auto *form = new frmschedule(patcode);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->load();
    framework::showForm(form);
    return form;
}

} // namespace board
