// The register of procedures `frmproc`: the table `procedures`, its three further fields and their
// values for a new row.
#include "forms/frmproc.h"

#include "clinic/tables.h"
#include "framework/fieldbinding.h"
#include "store/cursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace forms {

namespace {

// One constant serves both the choice list in addFields and the default in newRecord, so a new row
// always holds a value the combo box can show.
const QString kAnyFrequency = QStringLiteral("неважно");

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// The controls are only created here, as children of the form; addFields later places them in the
// grid and binds them, so they must exist before it is called. The two equal strings at the end of
// the design are separate settings: the label beside the name and the header of the name column in
// the find list.
frmproc::frmproc(QWidget *parent)
    : frmregister({QStringLiteral("frmproc"), QStringLiteral("Процедуры"), clinic::table::procedures,
                      QStringLiteral("Название"), QStringLiteral("Название")},
        parent)
{
    spnPeoples = new QSpinBox(this);
    spnPeoples->setObjectName(QStringLiteral("spnPeoples"));
    cboFrequency = new QComboBox(this);
    cboFrequency->setObjectName(QStringLiteral("cboFrequency"));
    cboFrequency->setAccessibleName(QStringLiteral("Частота приема"));
    spnNomoney = new QSpinBox(this);
    spnNomoney->setObjectName(QStringLiteral("spnNomoney"));
    for (QWidget *w : {static_cast<QWidget *>(spnPeoples), static_cast<QWidget *>(spnNomoney)})
        w->setFixedWidth(80);
    cboFrequency->setMinimumWidth(160);
}

// Takes three rows of the grid, `row` to `row + 2`, so a further control would start at `row + 3`.
void frmproc::addFields(QGridLayout *grid, int row, store::Cursor &table)
{
    grid->addWidget(label(this, QStringLiteral("Количество людей"), spnPeoples), row, 0);
    grid->addWidget(spnPeoples, row, 1, Qt::AlignLeft);
    grid->addWidget(label(this, QStringLiteral("Частота приема"), cboFrequency), row + 1, 0);
    grid->addWidget(cboFrequency, row + 1, 1, Qt::AlignLeft);
    grid->addWidget(label(this, QStringLiteral("Количество бесплатных (-1-все бесплатно)"), spnNomoney), row + 2, 0);
    grid->addWidget(spnNomoney, row + 2, 1, Qt::AlignLeft);

    framework::FieldBinding::spinner(spnPeoples, table, QStringLiteral("peoples"), 1, 20);
    // Both halves of each pair are the same words, so a reworded choice would no longer match the
    // rows stored with the old wording.
    const framework::FieldBinding::CodeList frequencies = {
        {QStringLiteral("каждый день"), QStringLiteral("каждый день")},
        {QStringLiteral("через день"), QStringLiteral("через день")},
        {kAnyFrequency, kAnyFrequency},
    };
    framework::FieldBinding::codeList(cboFrequency, table, QStringLiteral("frequency"), frequencies);
    // The lower bound has to admit -1, which stands for "all free" and is what newRecord writes; 0
    // means that no booking is free.
    framework::FieldBinding::spinner(spnNomoney, table, QStringLiteral("nomoney"), -1, 20);
}

void frmproc::newRecord(store::Cursor &table)
{
    // Written into the row, from which the bound controls show them at once.
    table.setValue(QStringLiteral("peoples"), 1);
    table.setValue(QStringLiteral("frequency"), kAnyFrequency);
    table.setValue(QStringLiteral("nomoney"), -1);
}

} // namespace forms
