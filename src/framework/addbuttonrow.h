// The row of "Добавить" and "Отмена" that both add dialogs end with.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace framework {

// Makes the two buttons (object names cmdAdd and cmdCancel): "Добавить" sets *added and accepts the dialog,
// "Отмена" rejects it. Returns the row that holds them, right-aligned.
QHBoxLayout *addButtonRow(QDialog *dialog, QPushButton **add, QPushButton **cancel, bool *added);

} // namespace framework
