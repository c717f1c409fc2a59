// The tables of the file made as they are defined: what a table lacks (the table itself, a field, an index, the
// change log) found from the file's catalog as a list of steps, and the steps of several tables run as one
// transaction, so that a file of an older build is brought up to date whole or not at all.
#pragma once

#include "store/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace store::sqlite::widening {

struct Step
{
    // What the step does as the user is told it; empty for a step of a table that the file did not have yet
    // (a table made new is nothing to bring up to date).
    QString told;
    // Whether the step sorts the rows of a table that may be large (an index made on an older table).
    bool sorts = false;
    std::function<void(const QSqlDatabase &)> run;
};

// The steps that make the table in the file as it is defined; none when the file has it so already. Reads the
// catalog only.
QList<Step> plan(const QSqlDatabase &db, const TableDef &table);

struct Telling
{
    // Told before each step that has a text.
    std::function<void(const QString &told)> step;
    // Told now and then while a step runs, at most every `everyMs`: nothing there may use the connection.
    std::function<void()> goesOn;
    int everyMs = 100;
    // Sorts of large tables with the sorter's helper threads and its runs in temporary files, rather than on
    // one thread in memory as every other statement sorts.
    bool quickSorts = true;
};

// Makes what the tables lack, in one write transaction (or a savepoint of the one open already): a run cut by a
// kill or a failure leaves the file as it was, and the next one finds the same steps to do. The plan is made
// again under the write lock, so that what another workstation made meanwhile is not made twice.
void run(const QSqlDatabase &db, const QList<TableDef> &tables, const Telling &telling);

} // namespace store::sqlite::widening
