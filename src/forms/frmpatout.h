// The voucher expiry step `frmpatout`: the patients whose voucher ends on the working date are named, and
// deleted when the user agrees. The form is never shown: all its work is done while it opens.
#pragma once

#include "forms/picklist.h"
#include "framework/kurform.h"

namespace forms {

class frmpatout : public framework::kurform
{
    Q_OBJECT
public:
    explicit frmpatout(QWidget *parent = nullptr);

    // The routine `frmpatout`: makes the form, which does the work as it opens, and releases it at once.
    static void run();

    // The question: the heading with the working date, then a line for each patient (name, code), each line
    // ended by a carriage return.
    static QString questionText(const QDate &fromdate, const NameList &patients);

protected:
    void Load() override;
};

} // namespace forms
