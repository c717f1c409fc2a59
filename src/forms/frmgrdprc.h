// The list of one patient's bookings `frmgrdprc`: the patient's `schedule` rows in one grid, in which only
// the paid flag can be changed; closing the window stores the flags.
#pragma once

#include "framework/kurform.h"

#include <QHash>

class QPushButton;
class QTableView;
class QVBoxLayout;

namespace framework {
class CursorTableModel;
}

namespace forms {

class frmgrdprc : public framework::kurform
{
    Q_OBJECT
public:
    explicit frmgrdprc(qint64 patcode, QWidget *parent = nullptr);
    // Makes the form, loads it and shows it.
    static frmgrdprc *open(qint64 patcode);

    // "Начало", "Процедура", "Исполнитель", "Минут", "Платная": the codes shown as names, the flag a check box.
    QTableView *grdSchedule;
    framework::CursorTableModel *model() const { return m_model; }
    // The form's column of boxes: the grid first; a row of buttons can go below it.
    QVBoxLayout *mainLayout;
    // "Печать" (and Ctrl+P): the preview of the patient's itinerary from today on, with the paid flags as the
    // window shows them, saved or not.
    QPushButton *cmdPrint;
    void printItinerary();

    // The column of the view that shows a grid column (the model keeps a delete-mark column in front).
    static int viewColumn(int gridColumn);

protected:
    void openDataSet() override;
    void Load() override;
    void closeEvent(QCloseEvent *event) override;

private:
    qint64 m_patcode;
    framework::CursorTableModel *m_model = nullptr;
};

} // namespace forms
