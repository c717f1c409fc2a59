// The doctor dialog `frmselectdoctor`: the doctors by name in alphabetical order, the code written on a pick.
#include "forms/frmselectdoctor.h"

#include "clinic/tables.h"
#include "forms/picklist.h"
#include "framework/dialogrunner.h"
#include "framework/errlog.h"
#include "store/datasession.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

// The names are read once, through a session that belongs to the dialog. The opener's code is read
// once to choose the item shown, and written back on a pick.
frmselectdoctor::frmselectdoctor(store::Database &database, Binding<qint64> doctorcode, QWidget *parent)
    : QDialog(parent),
      m_session(std::make_unique<store::DataSession>(database, QStringLiteral("frmselectdoctor"))),
      m_doctorcode(std::move(doctorcode))
{
    setObjectName(QStringLiteral("frmselectdoctor"));
    setWindowTitle(QStringLiteral("Выберите доктора"));

    cboDoctor = new QComboBox(this);
    cboDoctor->setObjectName(QStringLiteral("cboDoctor"));
    cboDoctor->setAccessibleName(QStringLiteral("Доктор"));
    cboDoctor->setEditable(false);
    cboDoctor->setMinimumWidth(320);
    cmdOk = new QPushButton(QStringLiteral("ОК"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);

    // Each item carries the doctor's code as its data: findData below looks the opener's code up
    // there, and a pick reads it back.
    for (const auto &[name, code] : alphabeticalNames(m_session->open(clinic::table::doctors)))
        cboDoctor->addItem(name, code);

    // The doctor of the opener's code, or no name when there is none.
    cboDoctor->setCurrentIndex(cboDoctor->findData(m_doctorcode.read()));
    // The `activated` signal comes only from the user's choice, so setting the index from code
    // writes nothing. The code is written at the pick itself; ОК merely closes the dialog.
    connect(cboDoctor, &QComboBox::activated, this, [this](int index) {
        framework::runGuarded(QStringLiteral("frmselectdoctor.cboDoctor.InteractiveChange"),
            [&] { m_doctorcode.write(cboDoctor->itemData(index).toLongLong()); });
    });
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cboDoctor);
    layout->addLayout(buttons);
}

// Defined here because the header only forward-declares DataSession, and unique_ptr needs the
// complete type to delete it.
frmselectdoctor::~frmselectdoctor() = default;

// The doctor picked reaches the opener through the binding, not through this result.
int frmselectdoctor::openModal()
{
    setWindowModality(Qt::ApplicationModal);
    return framework::DialogRunner::run(*this);
}

} // namespace forms
