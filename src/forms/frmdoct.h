// The register of doctors `frmdoct`.
#pragma once

#include "forms/frmregister.h"

namespace forms {

class frmdoct : public frmregister
{
    Q_OBJECT
public:
    explicit frmdoct(QWidget *parent = nullptr);
};

} // namespace forms
