// The run's global values: their state at start-up and the single instance.
#include "clinic/globals.h"

namespace clinic {

// The parameter hides the field of the same name, hence `this->`. The period's end is derived from
// its start, so `statdate0` must be set first: 1 March gives 31 March, 31 days with both ends
// counted.
void Globals::reset(const QDate &today)
{
    this->today = today;
    statdate0 = today;
    fromdate = today;
    statdate1 = statdate0.addDays(30);
    defaulttab.clear();
    months = QStringList {QStringLiteral("ЯНВ"), QStringLiteral("ФЕВ"), QStringLiteral("МАРТ"), QStringLiteral("АПР"),
        QStringLiteral("МАЙ"), QStringLiteral("ИЮНЬ"), QStringLiteral("ИЮЛЬ"), QStringLiteral("АВГ"),
        QStringLiteral("СЕН"), QStringLiteral("ОКТ"), QStringLiteral("НОЯ"), QStringLiteral("ДЕК")};
    weekdays = QStringList {QStringLiteral("ПН"), QStringLiteral("ВТ"), QStringLiteral("СР"), QStringLiteral("ЧТ"),
        QStringLiteral("ПТ"), QStringLiteral("СБ"), QStringLiteral("ВС")};
    isgraph = true;
}

// Created on the first call and shared by reference, so a change made by one caller is seen by
// all.
Globals &globals()
{
    static Globals instance;
    return instance;
}

} // namespace clinic
