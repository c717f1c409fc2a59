// The dialog that asks whether a new record goes into the parent table or into the child table of the
// form's grid relation ("Добавить запись").
#pragma once

#include <QDialog>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace framework {

class addoptionform : public QDialog
{
    Q_OBJECT
public:
    // Arguments in this order: key field, key value, button choice, add option, child primary key,
    // updatable parent key, no-send-updates. Any other number of arguments: no dialog (nullptr).
    static std::unique_ptr<addoptionform> create(const QVariantList &args, QWidget *parent = nullptr);

    // What comes back to the caller when the dialog has closed.
    int buttonChoice() const { return m_buttonChoice; } // 1 "Добавить", 2 "Отмена" or the close box
    int addOption() const { return m_addOption; }
    QVariant keyValue() const { return m_entryValue; }

    // Selects an option as the user does (the entry box follows it).
    void selectOption(int option);
    int selectedOption() const;

    QGroupBox *optgrpAddOption;
    QRadioButton *opt1;
    QRadioButton *opt2;
    QRadioButton *opt3; // hidden
    QLabel *lblKeyFieldName; // hidden key-entry row
    QLabel *lblKeyValue;
    QLabel *lblKeyNote;
    QLineEdit *txtKeyValue;
    QPushButton *cmdAdd;
    QPushButton *cmdCancel;

    void done(int result) override;

private:
    addoptionform(const QVariantList &args, QWidget *parent);
    void optionChanged();
    void setEntry(const QVariant &value);

    QVariant m_keyValue; // the parent's key value
    QVariant m_entryValue; // what the entry box carries
    int m_buttonChoice = 0;
    int m_addOption = 1;
    bool m_added = false;
    QButtonGroup *m_group;
};

} // namespace framework
