// The journal as the clinic reads it: a guest's entries (the guest's row, bookings, prescriptions, doctors) and a
// board cell's, newest first, found by the journal's key indexes also for rows that are gone.
#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "store/cursor.h"
#include "store/datasession.h"
#include "support/engines.h"
#include "support/ninetables.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"

#include <gtest/gtest.h>

namespace {

using clinic::HistoryEntry;

const QDate Day(2012, 3, 5);

// Local time with zero seconds, so at(Day, 9) is 2012-03-05 09:00:00 and belongs to the cell whose
// slot is written "09:00".
QDateTime at(const QDate &day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute));
}

// Entries as "table action value-of-a-field", newest first.
QStringList described(const QList<HistoryEntry> &entries, const QString &field)
{
    QStringList out;
    for (const HistoryEntry &e : entries) {
        // Whatever is neither an insert nor an update is shown as "delete", so a further kind of
        // action would pass for a removal here.
        const char *action = e.action == HistoryEntry::Inserted ? "insert"
            : e.action == HistoryEntry::Updated                 ? "update"
                                                                : "delete";
        // A field the entry does not carry gives an empty text, and the line then ends in a blank:
        // an update of the name alone, asked for "patcode", reads "patients update ".
        out << QStringLiteral("%1 %2 %3").arg(e.table, QLatin1String(action), e.value(field).toString());
    }
    return out;
}

// Two guests, one executor and one procedure that the tests book through cursors. The expected
// lists hold no insert for the guests themselves: rows made by patient() and the like are not
// journal entries, while changes committed through the session are.
class JournalReads : public support::NineTablesTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    JournalReads() : NineTablesTest(GetParam()) { }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The session works on the base class's database. As a member of the derived class it is
        // destroyed before the base's members, so it does not outlive that database.
        session = std::make_unique<store::DataSession>(*db);
        a = patient("Иванов");
        b = patient("Сидоров");
        exec = executor("Петрова");
        proc = procedure("Массаж");
    }

    // Gives the one cursor of a table in this session. The first call opens it and sets table
    // buffering, which holds changes back until commit(); every call refreshes it, so that
    // change() searches the rows as they are stored now.
    store::Cursor &table(const QString &name)
    {
        if (!session->isOpen(name)) {
            store::Cursor &c = session->open(name);
            c.setBuffering(store::Buffering::OptimisticTable);
        }
        store::Cursor &c = session->cursor(name);
        c.refresh();
        return c;
    }
    void append(const QString &name, const QVariantList &row)
    {
        // One commit for each row, so the journal gets the entries in the order of the calls. A
        // failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        store::Cursor &c = table(name);
        c.appendRow(row);
        ASSERT_TRUE(c.commit().ok()) << name.toStdString();
    }
    // Changes the first row of the table whose field holds the value.
    void change(const QString &name, const QString &field, const QVariant &value,
        const std::function<void(store::Cursor &)> &edit)
    {
        store::Cursor &c = table(name);
        for (c.goTop(); !c.eof(); c.skip()) {
            if (c.value(field) == value) {
                edit(c);
                ASSERT_TRUE(c.commit().ok()) << name.toStdString();
                // Leaving at once keeps the change to one row, and the loop never skips on from a
                // row that the edit has just deleted or changed in the searched field.
                return;
            }
        }
        FAIL() << "no row of " << name.toStdString();
    }
    clinic::ClinicData data() const { return clinic::ClinicData(*session); }

    std::unique_ptr<store::DataSession> session;
    int a = 0, b = 0, exec = 0, proc = 0;
};

// Eight committed changes, six of them about guest a: three inserts, two updates and a delete. The
// other two belong to guest b and must show up only in his own list, which is read last.
TEST_P(JournalReads, TheGuestsEntriesAreHisRowBookingsPrescriptionsAndDoctorsNewestFirst)
{
    const int doctor = this->doctor("Орлов");
    append("schedule", {at(Day, 9), proc, exec, a, 30, false});
    append("schedule", {at(Day, 9), proc, exec, b, 30, false}); // another guest's
    append("patients_procedures", {a, proc, 5, QStringLiteral("каждый день")});
    append("patients_procedures", {b, proc, 5, QStringLiteral("каждый день")});
    append("patients_doctors", {a, doctor, Day});
    // The later checks rest on this step: the update entry must hold 30 before and 45 after, and
    // the entry of the removal must hold 45, not the length first booked.
    change("schedule", "patcode", a, [](store::Cursor &c) { c.setValue("length", 45); });
    change("patients", "code", a, [](store::Cursor &c) { c.setValue("name", "Иванов-Петров"); });
    change("schedule", "patcode", a, [](store::Cursor &c) { c.deleteCurrent(); });

    EXPECT_EQ(described(data().patientHistory(a), "patcode"),
        QStringList({"schedule delete " + QString::number(a), "patients update ", "schedule update ",
            "patients_doctors insert " + QString::number(a), "patients_procedures insert " + QString::number(a),
            "schedule insert " + QString::number(a)}))
        << "an update names only the fields it changed; the key is the row's";
    const QList<HistoryEntry> mine = data().patientHistory(a);
    // The checks below take entries by position, so a list of another size has to end the test
    // here. Newest first, 0 is the removal, 1 the new name and 2 the new length.
    ASSERT_EQ(mine.size(), 6);
    EXPECT_EQ(mine.at(1).fields.size(), 1);
    EXPECT_EQ(mine.at(1).fields.at(0).after.toString().trimmed(), QStringLiteral("Иванов-Петров"));
    EXPECT_EQ(mine.at(2).fields.at(0).before, QVariant(30));
    EXPECT_EQ(mine.at(2).fields.at(0).after, QVariant(45));
    EXPECT_EQ(mine.at(0).booking()->dt, at(Day, 9)) << "a removed booking's values, decoded";
    EXPECT_EQ(mine.at(0).booking()->length, 45);
    EXPECT_EQ(described(data().patientHistory(b), "patcode"),
        QStringList({"patients_procedures insert " + QString::number(b), "schedule insert " + QString::number(b)}));
}

// The 09:00 cell has four entries: two inserts, the removal of b's booking and the move of a's
// booking from 10:00. The three bookings that differ in slot, day or procedure leave no insert
// there.
TEST_P(JournalReads, TheCellsEntriesAreThoseOfItsPairDayAndSlotAlsoAfterAMove)
{
    append("schedule", {at(Day, 9), proc, exec, a, 30, false});
    append("schedule", {at(Day, 9), proc, exec, b, 30, false});
    append("schedule", {at(Day, 10), proc, exec, a, 30, false}); // another slot
    append("schedule", {at(Day.addDays(1), 9), proc, exec, a, 30, false}); // another day
    append("schedule", {at(Day, 9), procedure("Ванна"), exec, a, 30, false}); // another procedure
    change("schedule", "patcode", b, [](store::Cursor &c) { c.deleteCurrent(); });
    change("schedule", "dt", at(Day, 10), [](store::Cursor &c) { c.setValue("dt", at(Day, 9, 0)); });

    const QList<HistoryEntry> cell = data().cellHistory(exec, proc, Day, "09:00");
    EXPECT_EQ(described(cell, "patcode"),
        QStringList({"schedule update ", "schedule delete " + QString::number(b),
            "schedule insert " + QString::number(b), "schedule insert " + QString::number(a)}))
        << "a booking moved into the cell is found by where it is now";
    // The old slot keeps the insert of the booking that has left it, but does not list the update
    // that moved it: that entry is found under the slot it moved to.
    EXPECT_EQ(described(data().cellHistory(exec, proc, Day, "10:00"), "patcode"),
        QStringList({"schedule insert " + QString::number(a)}));
}

// The reads are ranges of the journal's key indexes: the journal is never scanned whole.
class JournalReadsOnFile : public support::NineTablesTest
{
};

TEST_F(JournalReadsOnFile, EveryStatementOnTheJournalSeeksOneOfItsKeyIndexes)
{
    ASSERT_TRUE(dir.isValid());
    store::DataSession session(*db);
    QStringList statements;
    {
        // The trace lives only in this block, so the EXPLAIN statements run below are not
        // collected. The list it fills is declared outside and outlives it.
        support::StatementTrace trace(support::sessionSqlite(session), [&](const char *sql) {
            const QString text = QString::fromUtf8(sql);
            if (text.contains(QStringLiteral("store_journal")))
                statements << text;
        });
        clinic::ClinicData data(session);
        // No guest, pair or booking is stored: the test needs the text of the statements, not
        // their results.
        data.patientHistory(1);
        data.cellHistory(1, 1, Day, "09:00");
    }
    ASSERT_EQ(statements.size(), 5) << "four tables of the guest and the cell";
    for (const QString &statement : std::as_const(statements)) {
        // One value for each question mark, so that all are bound. The statement is only
        // explained, not run, so "x" may stand for a number or a date as well.
        const QVariantList params(statement.count(QLatin1Char('?')), QStringLiteral("x"));
        support::SqlRows plan = run(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, params);
        ASSERT_TRUE(plan.ok()) << plan.error().toStdString() << statement.toStdString();
        QString steps;
        // The last column of SQLite's query plan is the readable step. SEARCH in it means a seek
        // through an index or key, SCAN a pass over the whole table or index.
        while (plan.next())
            steps += plan.value(plan.columns() - 1).toString() + QLatin1Char('\n');
        EXPECT_TRUE(steps.contains(QStringLiteral("store_journal_key"))) << steps.toStdString();
        EXPECT_FALSE(steps.contains(QStringLiteral("SCAN"))) << steps.toStdString();
    }
}

// The tests of JournalReads run once for each store engine; the plan test stays outside, since it
// reads SQLite's own statements.
INSTANTIATE_TEST_SUITE_P(Clinic, JournalReads, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
