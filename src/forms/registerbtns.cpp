// registerbtns: the registers' find (search, then the list window) and add (defaults, then focus).
#include "forms/registerbtns.h"

#include "forms/foundlist.h"
#include "forms/frmregister.h"

#include <QLineEdit>

namespace forms {

registerbtns::registerbtns(frmregister *form) : picbtns(form), m_register(form)
{
    usercontrolmode = true;
}

void registerbtns::cmdFind_Click()
{
    picbtns::cmdFind_Click();
    showFoundList(*this, m_register->listColumns(), m_register->Caption(), m_register);
}

void registerbtns::cmdAdd_Click()
{
    const bool adding = !EditMode;
    picbtns::cmdAdd_Click();
    if (!adding || !EditMode)
        return; // a save, or an add that was cancelled or failed
    if (store::Cursor *table = driven())
        m_register->newRecord(*table);
    m_register->txtName->setFocus();
}

} // namespace forms
