// How the menu opens the registers, the timetables form and the working period dialog: their entries in the registry of
// forms.
#pragma once

namespace framework {
class FormRegistry;
}

namespace forms {

// Registers "frmdoct", "frmproc", "frmexec", "frmexecproc" and "frminput".
void registerForms(framework::FormRegistry &registry);

} // namespace forms
