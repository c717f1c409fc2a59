// frmregister: the design that the three reference registers share: one table shown a row at a time,
// the code (never edited) and the name, the record toolbar `Picbtns1`, and the list that find shows.
#pragma once

#include "framework/gridcolumn.h"
#include "framework/kurform.h"

#include <QList>
#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace store {
class Cursor;
}

namespace forms {

class registerbtns;

class frmregister : public framework::kurform
{
    Q_OBJECT
public:
    struct Design
    {
        QString formName; // `frmdoct`
        QString caption; // "Доктора"
        QString table; // `doctors`
        QString nameLabel; // "Ф.И.О."
        QString listNameHeader; // "ФИО доктора"
    };

    QLabel *lblCode;
    QLineEdit *txtCode; // "Код": always disabled
    QLabel *lblName;
    QLineEdit *txtName; // limited to the width of `name`
    registerbtns *Picbtns1;

    // The columns of the list that find shows: "Код" and the name.
    QList<framework::GridColumn> listColumns() const;
    // Values of a row just added, set so that the controls show them at once.
    virtual void newRecord(store::Cursor &table);

protected:
    frmregister(const Design &design, QWidget *parent);
    void Load() override;
    // Controls of the table's further fields, bound to the cursor, from the given row of the grid on.
    virtual void addFields(QGridLayout *grid, int row, store::Cursor &table);

private:
    Design m_design;
    QGridLayout *m_grid;
};

} // namespace forms
