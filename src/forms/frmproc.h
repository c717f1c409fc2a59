// The register of procedures `frmproc`: besides the name, the capacity, the usual frequency and the
// number of free bookings a day.
#pragma once

#include "forms/frmregister.h"

class QComboBox;
class QSpinBox;

namespace forms {

class frmproc : public frmregister
{
    Q_OBJECT
public:
    explicit frmproc(QWidget *parent = nullptr);

    QSpinBox *spnPeoples; // "Количество людей", 1 to 20
    QComboBox *cboFrequency; // "Частота приема"
    QSpinBox *spnNomoney; // "Количество бесплатных (-1-все бесплатно)", -1 to 20

    // A new procedure: 1 patient at a time, "неважно", every booking free.
    void newRecord(store::Cursor &table) override;

protected:
    void addFields(QGridLayout *grid, int row, store::Cursor &table) override;
};

} // namespace forms
