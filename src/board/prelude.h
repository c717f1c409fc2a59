// The executor load overview `prelude`: for each prescribed procedure of a patient and each executor who
// gives it, how busy the executor is over the working period, shown in a list whose chosen row tells the
// board which page to open first.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace store {
class DataSession;
}

namespace board {

struct ExecutorLoad
{
    int execcode = 0;
    int proccode = 0;
    QString procname;
    QString execname;
    int sessions = 0; // sessions in force on the days of the period, Sundays left out
    int capacity = 0; // the procedure's `peoples` times the sessions
    int booked = 0; // bookings at those sessions
    // Booked per capacity in whole percent, halves away from zero; none for a procedure without a limit
    // per session (`peoples` 0), whose capacity is 0.
    std::optional<int> load;

    // What the list shows under "Занятость%".
    QString loadText() const;
};

// The rows of the overview, in the list's order: by procedure name, the busiest executor first, then by
// executor name. A pair without a session in the period has no row.
QList<ExecutorLoad> executorLoads(store::DataSession &session, int patcode, const QDate &first, const QDate &last);

// `prelude`: the overview of the patient over the working period, in a read-only list the caller waits on;
// `defaulttab` then names the executor and the procedure of the row chosen when the list closed. Works in the
// caller's set of open tables and leaves its current table as it was.
void prelude(store::DataSession &session, int patcode, QWidget *parent = nullptr);

} // namespace board
