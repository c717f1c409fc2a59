// execprocbtns: the record toolbar of the timetables form. It keeps the framework's operations and changes a few:
// the working date box and its calendar follow edit mode the other way round from the data boxes, editing keeps
// the pair's executor and procedure as they are, a new row is a blank pair or a timetable row of the current pair
// on the working date, and a save whose current row is a pending deletion commits that table whole. After every
// click the form refreshes.
#pragma once

#include "framework/picbtns.h"

namespace forms {

class frmexecproc;

class execprocbtns : public framework::picbtns
{
    Q_OBJECT
public:
    explicit execprocbtns(frmexecproc *form);

    void SetAllProp(QWidget *container = nullptr) override;
    bool AddRec() override;
    bool UpdateRows() override;

    void cmdTop_Click() override;
    void cmdPrev_Click() override;
    void cmdNext_Click() override;
    void cmdEnd_Click() override;
    void cmdFind_Click() override;
    void cmdAdd_Click() override;
    void cmdEdit_Click() override;
    void cmdDelete_Click() override;

private:
    frmexecproc *m_execproc;
};

} // namespace forms
