// frmregister: the shared layout and bindings of the registers, and their toolbar's start.
#include "forms/frmregister.h"

#include "forms/registerbtns.h"
#include "framework/fieldbinding.h"
#include "store/datasession.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace forms {

// Builds the part that needs no data. The table is only declared here; Load takes its cursor and
// binds the controls, so nothing in the constructor may read a row.
frmregister::frmregister(const Design &design, QWidget *parent) : kurform(design.formName, parent), m_design(design)
{
    setCaption(design.caption);
    declareTable(design.table);

    Picbtns1 = new registerbtns(this);
    lblCode = new QLabel(QStringLiteral("Код"), this);
    txtCode = new QLineEdit(this);
    txtCode->setObjectName(QStringLiteral("txtCode"));
    txtCode->setEnabled(false);
    txtCode->setFixedWidth(100);
    lblName = new QLabel(design.nameLabel, this);
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setMinimumWidth(360);
    lblCode->setBuddy(txtCode);
    lblName->setBuddy(txtName);

    // Kept as a member because Load adds the derived class's rows to it later. The constructor
    // could not do that: a virtual call made here would reach this class's empty addFields, and
    // the derived controls do not exist yet.
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(10);
    m_grid->addWidget(lblCode, 0, 0);
    m_grid->addWidget(txtCode, 0, 1, Qt::AlignLeft);
    m_grid->addWidget(lblName, 1, 0);
    m_grid->addWidget(txtName, 1, 1);
    m_grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Picbtns1);
    layout->addSpacing(6);
    layout->addLayout(m_grid);
    layout->addStretch();
}

// The table is selected after addFields and before the toolbar's Init, so the toolbar starts with
// the register's own table current, whatever an override of addFields left selected.
void frmregister::Load()
{
    kurform::Load();
    store::Cursor &table = session().cursor(m_design.table);
    framework::FieldBinding::text(txtCode, table, QStringLiteral("code"));
    framework::FieldBinding::text(txtName, table, QStringLiteral("name"));
    // Rows 0 and 1 hold the code and the name, so 2 is the first free row.
    addFields(m_grid, 2, table);
    session().select(m_design.table);
    Picbtns1->Init();
}

// Empty by default, so a register with nothing beyond code and name need not override it.
void frmregister::addFields(QGridLayout *, int, store::Cursor &)
{
}

// By default a new row keeps the values it was added with.
void frmregister::newRecord(store::Cursor &)
{
}

// The name's header comes from the design separately from the form's label, so the list can say
// "ФИО доктора" where the form says "Ф.И.О.".
QList<framework::GridColumn> frmregister::listColumns() const
{
    framework::GridColumn code;
    code.field = QStringLiteral("code");
    code.header = QStringLiteral("Код");
    code.width = 80;
    code.readOnly = true;
    framework::GridColumn name;
    name.field = QStringLiteral("name");
    name.header = m_design.listNameHeader;
    name.readOnly = true;
    return {code, name};
}

} // namespace forms
