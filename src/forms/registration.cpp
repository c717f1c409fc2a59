// How the menu opens its forms and dialogs: their entries in the registry of forms.
#include "forms/registration.h"

#include "board/daylist.h"
#include "forms/calendar.h"
#include "forms/frmdoct.h"
#include "forms/frmexec.h"
#include "forms/frmexecproc.h"
#include "forms/frminput.h"
#include "forms/frmpatients.h"
#include "forms/frmproc.h"
#include "framework/appcontext.h"

namespace forms {

void registerForms(framework::FormRegistry &registry)
{
    registry.add(QStringLiteral("frmdoct"), [] { return new frmdoct(); });
    registry.add(QStringLiteral("frmproc"), [] { return new frmproc(); });
    registry.add(QStringLiteral("frmexec"), [] { return new frmexec(); });
    registry.add(QStringLiteral("frmexecproc"), [] { return new frmexecproc(); });
    registry.add(QStringLiteral("frminput"), [] { return new frminput(); });
    registry.add(QStringLiteral("frmpatients"), [] { return new frmpatients(); });

    // The board asks for the day of its printed list with the day picker.
    board::setDayPicker([](QWidget *caller, const QDate &start) {
        QDate day = start;
        calendar dialog(Binding<QDate>::variable(day));
        dialog.myd_var = Binding<QDate>::variable(day);
        dialog.openFrom(caller);
        return day;
    });
}

} // namespace forms
