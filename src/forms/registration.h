// How the menu opens its forms and dialogs: their entries in the registry of forms.
#pragma once

namespace framework {
class FormRegistry;
}

namespace forms {

// Registers the forms that the menu's pads open by name.
void registerForms(framework::FormRegistry &registry);

} // namespace forms
