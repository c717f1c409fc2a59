// registerbtns: the record toolbar of the three registers. Find shows the rows in a read-only list after
// the search and stays on the row chosen there; add gives a new row its defaults and the name box the focus.
#pragma once

#include "framework/picbtns.h"

namespace forms {

class frmregister;

class registerbtns : public framework::picbtns
{
    Q_OBJECT
public:
    explicit registerbtns(frmregister *form);

    void cmdFind_Click() override;
    void cmdAdd_Click() override;

private:
    frmregister *m_register;
};

} // namespace forms
