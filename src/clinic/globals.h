// The run's global values, shared by every form and routine and changed in place.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace clinic {

struct Globals
{
    QDate statdate0; // first day of the working period
    QDate statdate1; // last day of the working period, included
    QDate fromdate; // the working date
    // The run's today: the day it was started for, whatever the clock says later. What a form means by today
    // (a new guest's voucher, the day a list starts from) is this day.
    QDate today = QDate::currentDate();
    QString defaulttab; // picks the board page shown first
    QStringList months; // 12 abbreviations, index 0 is January
    QStringList weekdays; // 7 abbreviations, index 0 is Monday
    bool isgraph = true;

    // Values at start-up for the given today.
    void reset(const QDate &today);
};

Globals &globals();

} // namespace clinic
