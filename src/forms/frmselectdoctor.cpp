// The doctor dialog `frmselectdoctor`: the doctors by name in alphabetical order, the code written on a pick.
#include "forms/frmselectdoctor.h"

#include "clinic/tables.h"
#include "framework/dialogrunner.h"
#include "store/datasession.h"

#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace forms {

frmselectdoctor::frmselectdoctor(store::Database &database, Binding<qint64> doctorcode, QWidget *parent)
    : QDialog(parent),
      m_session(std::make_unique<store::DataSession>(database, QStringLiteral("frmselectdoctor"))),
      m_doctorcode(std::move(doctorcode))
{
    setObjectName(QStringLiteral("frmselectdoctor"));
    setWindowTitle(QStringLiteral("Выберите доктора"));

    cboDoctor = new QComboBox(this);
    cboDoctor->setObjectName(QStringLiteral("cboDoctor"));
    cboDoctor->setEditable(false);
    cboDoctor->setMinimumWidth(320);
    cmdOk = new QPushButton(QStringLiteral("ОК"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);

    store::Cursor &doctors = m_session->open(clinic::table::doctors);
    const int codeField = doctors.fieldIndex(QStringLiteral("code"));
    const int nameField = doctors.fieldIndex(QStringLiteral("name"));
    struct Doctor
    {
        QString name;
        qint64 code;
    };
    QList<Doctor> list;
    for (int i = 0; i < doctors.recordCount(); ++i)
        list.push_back(
            {doctors.valueAt(i, nameField).toString().trimmed(), doctors.valueAt(i, codeField).toLongLong()});
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    std::stable_sort(list.begin(), list.end(),
        [&collator](const Doctor &a, const Doctor &b) { return collator.compare(a.name, b.name) < 0; });
    for (const Doctor &d : list)
        cboDoctor->addItem(d.name, d.code);

    // The doctor of the opener's code, or no name when there is none.
    cboDoctor->setCurrentIndex(cboDoctor->findData(m_doctorcode.read()));
    connect(cboDoctor, &QComboBox::activated, this,
        [this](int index) { m_doctorcode.write(cboDoctor->itemData(index).toLongLong()); });
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cboDoctor);
    layout->addLayout(buttons);
}

frmselectdoctor::~frmselectdoctor() = default;

int frmselectdoctor::openModal()
{
    setWindowModality(Qt::ApplicationModal);
    return framework::DialogRunner::run(*this);
}

} // namespace forms
