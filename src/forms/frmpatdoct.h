// The patient's doctors `frmpatdoct`: the doctors attached to one patient, each from a date, kept a row at a
// time with the record toolbar.
#pragma once

#include "framework/kurform.h"
#include "framework/picbtns.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace store {
class Cursor;
}

namespace forms {

class frmpatdoct;

// The form's toolbar: a row it adds belongs to the form's patient; find searches every patient's rows.
class patdoctbtns : public framework::picbtns
{
    Q_OBJECT
public:
    explicit patdoctbtns(frmpatdoct *form);
    bool AddRec() override;
    void cmdFind_Click() override;
};

class frmpatdoct : public framework::kurform
{
    Q_OBJECT
public:
    // A modal form over the rows of the patient with the given code.
    explicit frmpatdoct(qint64 patcode, QWidget *parent = nullptr);
    // Makes the form, loads it and shows it over the middle of the opener, when one is given.
    static frmpatdoct *open(qint64 patcode, const QWidget *opener = nullptr);

    patdoctbtns *Picbtns1;
    QLabel *lblDoctor;
    QComboBox *cboDoctor; // "Доктор": the names in alphabetical order, the code stored
    QLabel *lblDate;
    QLineEdit *txtDate; // "С даты": the working date when entered empty while editing
    // "Календарь...": the date dialog, starting at the working date; a day chosen while viewing begins editing.
    QPushButton *cmdCalendar;

    store::Cursor &doctorRows() const; // `patients_doctors`, driven by the toolbar

protected:
    void Load() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterDate();
    void pickDate();
    bool isDateEmpty() const;

    qint64 m_patcode;
};

} // namespace forms
