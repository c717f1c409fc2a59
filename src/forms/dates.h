// The month dialog `dates`: one month ("period"), a span of two months ("periods") or one day ("mydate")
// picked on month calendars; "ОК" writes the result into the opener's variable by the mode.
#pragma once

#include "clinic/globals.h"
#include "forms/binding.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QPushButton;

namespace forms {

class dates : public QDialog
{
    Q_OBJECT
public:
    // Both calendars select `today` when they start.
    explicit dates(const QString &mode, QWidget *parent = nullptr, const QDate &today = clinic::globals().today);

    // The opener's result variables; the dialog only sets them, on "ОК".
    Binding<int> period; // year * 100 + month
    Binding<int> period0;
    Binding<int> period1;
    Binding<QDate> mydate;

    QCalendarWidget *calendar1;
    QCalendarWidget *calendar2;
    QPushButton *cmdOk; // "ОК"

    const QString &mode() const { return m_mode; }
    // A month as year * 100 + month.
    static int monthNumber(const QDate &day);

    // Opens the dialog modally and waits for it.
    int openModal();

private:
    void ok();
    void keepSelected(QCalendarWidget *calendar, int year, int month);

    QString m_mode;
};

} // namespace forms
