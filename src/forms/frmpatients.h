// The patients form `frmpatients`: a guest's name and voucher, the procedures prescribed, and the buttons that
// open the guest's board, bookings, doctors and the executors' load.
#pragma once

#include "framework/gridcolumn.h"
#include "framework/kurform.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTime;

namespace framework {
class RecordGrid;
}

namespace store {
class Cursor;
}

namespace forms {

class CodeListDelegate;
class PatientWindow;
class patientbtns;

class frmpatients : public framework::kurform
{
    Q_OBJECT
public:
    // The guests are read a stretch of about `windowRows` at a time, in the order of their codes.
    static constexpr int kWindowRows = 400;
    explicit frmpatients(QWidget *parent = nullptr, int windowRows = kWindowRows);
    ~frmpatients() override;

    patientbtns *Picbtns1;
    QLineEdit *txtCode; // "Код": always disabled
    QLineEdit *txtName; // "Ф.И.О."
    QLineEdit *txtBegintime; // "Начало путевки"
    QPushButton *cmdBeginCalendar;
    QLineEdit *txtEndtime; // "Конец путевки"
    QPushButton *cmdEndCalendar;
    QComboBox *cboPasstype; // "Тип путевки"
    framework::RecordGrid *grdProcedures; // the current patient's prescriptions
    QPushButton *cmdSchedule; // "Расписание процедур": shown only when every pair had a timetable at opening
    QPushButton *cmdPatientSchedule; // "Расписание для пациента"
    QPushButton *cmdLoad; // "Загруженность исполнителей"
    QPushButton *cmdDoctors; // "Доктора"
    QPushButton *cmdHistory; // "История": the guest's changes, from which a removed booking may be restored

    // The buttons' clicks. Each acts only while the form is viewing, for the current patient.
    void cmdSchedule_Click();
    void cmdPatientSchedule_Click();
    void cmdLoad_Click();
    void cmdDoctors_Click();
    void cmdHistory_Click();
    // The calendars act only while editing a patient whose voucher has an end.
    void cmdBeginCalendar_Click();
    void cmdEndCalendar_Click();

    // The current patient's code; none when no patient is current.
    std::optional<int> currentPatient() const;
    // The columns of the list that find shows: "Код", "ФИО пациента", "Путевка до".
    QList<framework::GridColumn> listColumns() const;
    // The voucher of a patient just added: today from 00:00:00 to 23:59:00, and a type the list does not offer.
    void newPatient();

    // The stretch of guests the form has read, which the toolbar's moves carry on past its edges.
    PatientWindow &window() const { return *m_window; }

protected:
    void openDataSet() override;
    void Load() override;

private:
    store::Cursor &patients() const;
    store::Cursor &prescriptions() const;
    // The row's frequency after its procedure was chosen, by the voucher type.
    void procedurePicked(int ordinal);
    void openCalendar(const QString &field, const QTime &start);
    // The procedures by name, with the usual frequency of each, as stored now.
    QList<QPair<QString, QVariant>> procedureNames();

    std::unique_ptr<PatientWindow> m_window;
    CodeListDelegate *m_procedureList = nullptr;
    QHash<int, QString> m_procedureFrequency;
};

} // namespace forms
