// The executor's day list: who comes when on one day across all the executor's procedures, with the free
// places of every slot of the timetable in force that day.
#pragma once

#include "framework/printsheet.h"

#include <QDate>

#include <functional>

class QWidget;

namespace store {
class DataSession;
}

namespace board {

class frmschedule;

framework::Sheet executorDaySheet(store::DataSession &session, int execcode, const QDate &day, const QDate &printed);

// Asks for a day, starting at the given one, and returns the day chosen. The date dialogs live above the
// board, so the program installs the picker when it registers its forms; without one the start is taken.
using DayPicker = std::function<QDate(QWidget *caller, const QDate &start)>;
void setDayPicker(DayPicker picker);

// The board's print action: a day asked for from today, then the preview of the active page executor's list.
void printDayList(frmschedule &board);

} // namespace board
