// RunAddForm: creates the dialog with its seven arguments, shows it and reads its choice back.
#include "framework/addoptionrunner.h"

#include "framework/addoptionform.h"
#include "framework/dialogrunner.h"
#include "framework/prompter.h"

namespace framework {

void addoptionrunner::RunAddForm()
{
    // A key field that is not text is replaced by an empty name, which the dialog then shows.
    if (KeyField.typeId() != QMetaType::QString)
        KeyField = QString();
    const int buttonChoice = 1;
    const int addOption = 1;
    std::unique_ptr<addoptionform> form = addoptionform::create(
        {KeyField, KeyValue, buttonChoice, addOption, ChildPrimaryKey, UpdatableParentKey, NoSendUpdates});
    if (!form) {
        prompter().ask(QStringLiteral("Failed to create the Add Record form class. Check the class library of the "
                                      "program or reinstall it."));
        AddOption = 0;
        return;
    }
    // Option 1 is checked at the start but disabled in this case, so the choice moves to the child
    // table, which also puts the parent's key in the entry.
    if (NoSendUpdates)
        form->selectOption(2);
    DialogRunner::run(*form);
    AddOption = form->buttonChoice() == 1 ? form->addOption() : 0;
    // Overwritten even after a cancel: with option 1 it becomes the blank of its type, with option
    // 2 it stays the parent's key.
    KeyValue = form->keyValue();
}

} // namespace framework
