// The timetables form `frmexecproc`, "Исполнители и процедуры": which executor gives which procedure (the pair, the
// form's main row) and each pair's timetable in dated versions (the grid). Besides keeping them it copies a version
// to the working date, lists the pair's patients of the working period, exports the pair's booked timetable to the
// spreadsheet, and on closing brings `isgraph` up to date.
#pragma once

#include "clinic/globals.h"
#include "framework/kurform.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace framework {
class FieldBinding;
class RecordGrid;
} // namespace framework

namespace store {
class Cursor;
}

namespace forms {

class execprocbtns;
class TimetableDelegate;

class frmexecproc : public framework::kurform
{
    Q_OBJECT
public:
    // The working date is set to today when the form opens.
    explicit frmexecproc(QWidget *parent = nullptr, const QDate &today = clinic::globals().today);
    ~frmexecproc() override; // computes `isgraph` again

    execprocbtns *Picbtns1;
    QComboBox *cboExecutor; // "Исполнитель"
    QComboBox *cboProcedure; // "Процедура"
    framework::RecordGrid *grdGraphics; // "Начало", "Время (мин)", "С даты"
    QLineEdit *txtNewDate; // "Новая дата:", the working date `fromdate`
    QPushButton *cmdCalendar; // "Календарь..."
    QPushButton *cmdCopy; // "Копировать расписание с выбранной датой"
    QPushButton *cmdPatients; // "Пациенты"
    QPushButton *cmdTime; // "Свежее время" / "Общее время"

    // The latest saved version of the current pair, as day.month.year; empty when it has none.
    QString tagfromdate;

    store::Cursor &pairs() const;
    store::Cursor &graphics() const;

    // The form's refresh: the controls, `tagfromdate`, and outside edit mode the toggle's view with the last row
    // of the pair current.
    void Refresh();

    // The buttons' actions, as their clicks run them.
    void toggleView();
    void pickDate();
    void copyVersion();
    void showPatients();

    // Writes what the open grid cell holds, as leaving it does.
    void finishGridEditing();
    // Keyboard focus on the "Начало" cell of the current timetable row.
    void focusBeginTime();
    // True when the pair being edited can be saved; otherwise says why.
    bool pairCanBeSaved();
    // While the latest version shows, the rows of this version show too until the edit ends (a row just added).
    void showVersion(const QDate &fromdate);

protected:
    void Load() override;

private:
    void fillLists();
    void writeNewDate();
    void showNewDate();
    void codeChosen(const QString &field, const QVariant &before);
    void beginTimeLeft(int ordinal);
    void followPair(); // loads the current pair's timetable rows when another pair's are loaded
    void applyView();
    bool isEditing() const;

    framework::FieldBinding *m_executorBinding = nullptr;
    framework::FieldBinding *m_procedureBinding = nullptr;
    QList<TimetableDelegate *> m_delegates; // of "Начало", "Время (мин)" and "С даты"
    QVariant m_codeBefore; // the pair's code as it was before the choice being confirmed
    // The dates the latest-version view lets through; shared with the filter, which may outlive the form's members.
    std::shared_ptr<QList<QDate>> m_shownVersions;
};

} // namespace forms
