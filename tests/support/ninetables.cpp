// A fresh database with the nine tables, and rows stored in them as another program would.
#include "support/ninetables.h"

#include "clinic/tables.h"
#include "store/codec.h"

namespace support {

// Fills a fresh nine-table database by plain SQL, one row a call. Executors, procedures, patients
// and doctors get their code from nextCode() and return it; a test then passes those codes to
// pair(), slot(), prescribe() and book(), which tie the rows together. Date values go through
// store::codec, so that their texts take the store's form. This constructor is the other one with
// SQLite as its engine.
NineTablesTest::NineTablesTest(const QString &fileName, int busyTimeoutMs)
    : NineTablesTest(sqlite(), fileName, busyTimeoutMs)
{
}

// dir is declared before db, so the folder exists when its path is taken here and is removed only
// after db is gone.
NineTablesTest::NineTablesTest(const Engine &engine, const QString &fileName, int busyTimeoutMs)
    : db(engine, dir.filePath(fileName), clinic::defineTables, busyTimeoutMs)
{
}

int NineTablesTest::nextCode(const QString &table)
{
    // max() over an empty table is NULL, which coalesce turns into 0, so the first code is 1;
    // codes 1, 2 and 7 give 8, leaving the gaps. A placeholder cannot stand for a table name,
    // hence arg().
    return scalar(QStringLiteral("SELECT coalesce(max(code), 0) + 1 FROM %1").arg(table)).toInt();
}

int NineTablesTest::executor(const QString &name)
{
    const int code = nextCode(QStringLiteral("executors"));
    run(QStringLiteral("INSERT INTO executors (code, name) VALUES (?, ?)"), {code, name});
    return code;
}

int NineTablesTest::procedure(const QString &name, int peoples, int nomoney, const QString &frequency)
{
    const int code = nextCode(QStringLiteral("procedures"));
    // Values are bound by position, and frequency comes before peoples here, unlike in the
    // parameter list.
    run(QStringLiteral("INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES (?, ?, ?, ?, ?)"),
        {code, name, frequency, peoples, nomoney});
    return code;
}

int NineTablesTest::patient(const QString &name, const QDateTime &begin, const QDateTime &end, const QString &passtype)
{
    const int code = nextCode(QStringLiteral("patients"));
    run(QStringLiteral("INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, ?, ?, ?, ?)"),
        {code, name, store::codec::dateTimeText(begin), store::codec::dateTimeText(end), passtype});
    return code;
}

int NineTablesTest::doctor(const QString &name)
{
    const int code = nextCode(QStringLiteral("doctors"));
    run(QStringLiteral("INSERT INTO doctors (code, name) VALUES (?, ?)"), {code, name});
    return code;
}

void NineTablesTest::pair(int exec, int proc)
{
    run(QStringLiteral("INSERT INTO executors_procedures (execcode, proccode) VALUES (?, ?)"), {exec, proc});
}

void NineTablesTest::slot(int exec, int proc, const QString &time, int length, const QDate &from)
{
    run(QStringLiteral("INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) VALUES (?, ?, ?, ?, ?)"),
        {exec, proc, time, length, store::codec::dayText(from)});
}

void NineTablesTest::prescribe(int pat, int proc, int count, const QString &frequency)
{
    run(QStringLiteral("INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (?, ?, ?, ?)"),
        {pat, proc, count, frequency});
}

void NineTablesTest::book(const QDate &day, const QString &time, int proc, int exec, int pat, int length, bool money)
{
    // Day and time are joined into the one text of dt.
    run(QStringLiteral(
            "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, ?, ?, ?, ?)"),
        {store::codec::slotText(day, time), proc, exec, pat, length, money ? 1 : 0});
}

} // namespace support
