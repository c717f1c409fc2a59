// The register of executors `frmexec`: the table `executors`, names of up to 50 characters.
#include "forms/frmexec.h"

#include "clinic/tables.h"

namespace forms {

frmexec::frmexec(QWidget *parent)
    : frmregister({QStringLiteral("frmexec"), QStringLiteral("Исполнители"), clinic::table::executors,
                      QStringLiteral("Ф.И.О."), QStringLiteral("ФИО исполнителя")},
        parent)
{
}

} // namespace forms
