// The register of doctors `frmdoct`: the table `doctors`, names of up to 50 characters.
#include "forms/frmdoct.h"

#include "clinic/tables.h"

namespace forms {

frmdoct::frmdoct(QWidget *parent)
    : frmregister({QStringLiteral("frmdoct"), QStringLiteral("Доктора"), clinic::table::doctors,
                      QStringLiteral("Ф.И.О."), QStringLiteral("ФИО доктора")},
        parent)
{
}

} // namespace forms
