// How the rest of the program opens the board: its entry in the registry of forms, and opening it for a patient.
#pragma once

namespace framework {
class FormRegistry;
}

namespace board {

class frmschedule;

// Registers "frmschedule", the board opened without a patient (the menu pad's form).
void registerForms(framework::FormRegistry &registry);

// Makes, loads and shows a board for the patient with this code; the form closes itself when its window closes.
frmschedule *openSchedule(int patcode);

} // namespace board
