// What the executor load overview reads for one patient, in three grouped queries: the pairs of the
// patient's prescribed procedures with their executors, the timetable rows of those pairs, and the
// bookings of those pairs counted by day and start time over a run of days.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace store {

class DataSession;

struct PrescribedPair
{
    int execcode = 0;
    int proccode = 0;
    QString execname; // without the blanks that fill the field
    QString procname;
    int peoples = 0;
};

struct PairTimetableRow
{
    int execcode = 0;
    int proccode = 0;
    QDate fromdate;
    QString begintime;
    int length = 0;
};

struct PairSlotCount
{
    int execcode = 0;
    int proccode = 0;
    QDate day;
    QString slot; // the start's hours and minutes, "HH:mm"
    int count = 0;
};

class PreludeQuery
{
public:
    PreludeQuery(DataSession &session, int patcode) : m_session(session), m_patcode(patcode) { }

    // Each pair once, however often the procedure is prescribed or the pair is listed.
    QList<PrescribedPair> pairs() const;
    // Every version of the pairs' timetables, in the order of the pair, the version's day and storage.
    QList<PairTimetableRow> timetables() const;
    // Bookings of the pairs from the first day to the last, both included, counted by start: starts that differ
    // only in their seconds give several counts of one slot, to be added up.
    QList<PairSlotCount> bookings(const QDate &first, const QDate &last) const;

private:
    DataSession &m_session;
    int m_patcode;
};

} // namespace store
