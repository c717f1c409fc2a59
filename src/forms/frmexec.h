// The register of executors `frmexec`.
#pragma once

#include "forms/frmregister.h"

namespace forms {

class frmexec : public frmregister
{
    Q_OBJECT
public:
    explicit frmexec(QWidget *parent = nullptr);
};

} // namespace forms
