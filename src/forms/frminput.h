// The working period dialog `frminput`: the first and last day of the period (`statdate0`, `statdate1`),
// each typed in its box or picked on a calendar.
#pragma once

#include "forms/binding.h"
#include "framework/kurform.h"

#include <QDate>

class QLineEdit;
class QPushButton;

namespace forms {

class frminput : public framework::kurform
{
    Q_OBJECT
public:
    // By default the boxes are bound to the run's global values.
    explicit frminput(QWidget *parent = nullptr);
    frminput(Binding<QDate> start, Binding<QDate> end, QWidget *parent = nullptr);
    ~frminput() override;

    QLineEdit *txtDate0; // "Начальная дата:"
    QPushButton *cmdCalendar0; // "Календарь..."
    QLineEdit *txtDate1; // "Конечная дата:"
    QPushButton *cmdCalendar1; // "Календарь..."
    QPushButton *cmdOk; // "OK"

    // Shows the values the boxes are bound to.
    void refresh();

private:
    struct Row
    {
        QLineEdit *box;
        Binding<QDate> value;
    };
    void write(const Row &row);
    void pick(const Row &row);
    static bool isEmpty(const QLineEdit *box);

    Row m_start;
    Row m_end;
};

} // namespace forms
