// The add-option dialog: options 1 and 2 shown, option 3 and the key-entry row kept hidden.
#include "framework/addoptionform.h"

#include "framework/addbuttonrow.h"
#include "framework/addkeyform.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace framework {

std::unique_ptr<addoptionform> addoptionform::create(const QVariantList &args, QWidget *parent)
{
    // The constructor reads positions up to 6 without checking, so the count has to be settled
    // here.
    if (args.size() != 7)
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<addoptionform>(new addoptionform(args, parent));
}

addoptionform::addoptionform(const QVariantList &args, QWidget *parent) : QDialog(parent)
{
    const QString keyField = args.at(0).toString();
    m_keyValue = args.at(1);
    // The argument at position 2, the button choice, is not read; done() sets that result.
    m_addOption = args.at(3).toInt();
    const bool childPrimaryKey = args.at(4).toBool();
    const bool updatableParentKey = args.at(5).toBool();
    const bool noSendUpdates = args.at(6).toBool();
    m_buttonChoice = 0; // the button pair starts cleared

    setObjectName(QStringLiteral("addoptionform"));
    setWindowTitle(QStringLiteral("Добавить запись"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    optgrpAddOption = new QGroupBox;
    optgrpAddOption->setObjectName(QStringLiteral("optgrpAddOption"));
    opt1 = new QRadioButton(QStringLiteral("Добавить запись только в главную таблицу"));
    opt2 = new QRadioButton(QStringLiteral("Добавить запись только в подчиненную таблицу"));
    opt3 = new QRadioButton(QStringLiteral("Добавить запись в обе таблицы"));
    opt1->setObjectName(QStringLiteral("opt1"));
    opt2->setObjectName(QStringLiteral("opt2"));
    opt3->setObjectName(QStringLiteral("opt3"));
    m_group = new QButtonGroup(this);
    // The ids are the option numbers that callers pass in and get back, so they must stay 1, 2 and
    // 3.
    m_group->addButton(opt1, 1);
    m_group->addButton(opt2, 2);
    m_group->addButton(opt3, 3);
    auto *options = new QVBoxLayout(optgrpAddOption);
    options->addWidget(opt1);
    options->addWidget(opt2);
    options->addWidget(opt3);
    // Hidden but still in the group, so asking for option 3 by number would still check it.
    opt3->hide();

    lblKeyNote = new QLabel(QStringLiteral("Введите ключевое значение, связывающее главную и подчиненную таблицы:"));
    auto *keyLabel = new QLabel(QStringLiteral("Ключевое поле:"));
    lblKeyFieldName = new QLabel(keyField);
    lblKeyValue = new QLabel(QStringLiteral("Ключевое значение:"));
    txtKeyValue = new QLineEdit;
    txtKeyValue->setObjectName(QStringLiteral("txtKeyValue"));
    // The labels and the box sit in one widget so that a single hide() covers the whole key entry.
    // The box still exists and follows the option.
    auto *keyRow = new QWidget;
    keyRow->setObjectName(QStringLiteral("keyRow"));
    auto *keyGrid = new QGridLayout(keyRow);
    keyGrid->setContentsMargins(0, 0, 0, 0);
    keyGrid->addWidget(lblKeyNote, 0, 0, 1, 2);
    keyGrid->addWidget(keyLabel, 1, 0);
    keyGrid->addWidget(lblKeyFieldName, 1, 1);
    keyGrid->addWidget(lblKeyValue, 2, 0);
    keyGrid->addWidget(txtKeyValue, 2, 1);
    keyRow->hide();

    QHBoxLayout *buttons = addButtonRow(this, &cmdAdd, &cmdCancel, &m_added);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Выберите режим добавления записей:")));
    layout->addWidget(optgrpAddOption);
    layout->addWidget(keyRow);
    layout->addLayout(buttons);

    // Without sent updates only the child table is left to choose. Otherwise adding to both tables
    // also needs an updatable parent key.
    if (noSendUpdates) {
        opt1->setEnabled(false);
        opt3->setEnabled(false);
    } else if (!updatableParentKey) {
        opt3->setEnabled(false);
    }
    // Independent of the test above, since it concerns the child table only.
    if (childPrimaryKey)
        opt2->setEnabled(false);
    setEntry(addkeyform::blankOf(m_keyValue));
    // Checked before the signal is connected, so the starting option does not run optionChanged()
    // and the entry keeps the blank value set just above. An unknown number finds no button and
    // leaves nothing checked.
    if (QAbstractButton *b = m_group->button(m_addOption))
        b->setChecked(true);
    // One change of option toggles two buttons, the old one off and the new one on; acting only on
    // the second keeps the entry from being set twice.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            optionChanged();
    });
}

void addoptionform::setEntry(const QVariant &value)
{
    // keyValue() returns this variant and not the text of the box, so value and text are set
    // together here.
    m_entryValue = value;
    txtKeyValue->setText(addkeyform::textOf(value));
}

void addoptionform::optionChanged()
{
    const bool child = selectedOption() == 2;
    // With a parent key of 42, option 2 puts 42 in the box and locks it, because the child row
    // must carry the parent's key. Going back to option 1 restores 0 and unlocks it.
    setEntry(child ? m_keyValue : addkeyform::blankOf(m_keyValue));
    txtKeyValue->setReadOnly(child);
}

void addoptionform::selectOption(int option)
{
    // Works on disabled buttons too, since setChecked() does not look at the enabled state.
    // Choosing an option already checked toggles nothing, so the entry stays as it is.
    if (QAbstractButton *b = m_group->button(option))
        b->setChecked(true);
}

int addoptionform::selectedOption() const
{
    // The group reports -1 when nothing is checked; callers get 0 instead.
    return m_group->checkedId() > 0 ? m_group->checkedId() : 0;
}

void addoptionform::done(int result)
{
    // The option is taken over only on an accepted add. After a cancel addOption() still gives the
    // number passed in, so buttonChoice() has to be read first.
    if (m_added && result == QDialog::Accepted) {
        m_buttonChoice = 1;
        m_addOption = selectedOption();
    } else {
        m_buttonChoice = 2;
    }
    QDialog::done(result);
}

} // namespace framework
