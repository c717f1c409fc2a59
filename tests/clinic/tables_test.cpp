// The nine tables in the database file: their fields in order and stored form, codes of the registers, the index
// tags and relations the forms use, and a file made by an older build keeping its data.
#include "clinic/tables.h"
#include "clinicfixture.h"
#include "store/error.h"
#include "support/rawsql.h"

#include <QDate>
#include <QDateTime>

namespace {

using clinic::pairKey;
namespace table = clinic::table;
namespace tag = clinic::tag;

// "name:TYPE" of every column of a stored table, in the file's order.
QString columnsOf(const store::Database &db, const QString &name)
{
    support::SqlRows q = support::run(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
    QStringList columns;
    while (q.next())
        columns << q.value(1).toString() + QLatin1Char(':') + q.value(2).toString();
    return columns.join(QLatin1Char(','));
}

// The order counts, because appendRow() takes its values by position. In schedule the procedure
// comes before the executor, while in executors_procedures and graphics the executor comes first.
// Dates and times are kept as TEXT, the yes-or-no field money as INTEGER.
const std::pair<QString, QString> kColumns[] = {
    {"doctors", "code:INTEGER,name:TEXT"},
    {"procedures", "code:INTEGER,name:TEXT,frequency:TEXT,peoples:INTEGER,nomoney:INTEGER"},
    {"executors", "code:INTEGER,name:TEXT"},
    {"executors_procedures", "execcode:INTEGER,proccode:INTEGER"},
    {"graphics", "execcode:INTEGER,proccode:INTEGER,begintime:TEXT,length:INTEGER,fromdate:TEXT"},
    {"patients", "code:INTEGER,name:TEXT,begintime:TEXT,endtime:TEXT,passtype:TEXT"},
    {"patients_procedures", "patcode:INTEGER,proccode:INTEGER,proccount:INTEGER,frequency:TEXT"},
    {"patients_doctors", "patcode:INTEGER,doctcode:INTEGER,doctdate:TEXT"},
    {"schedule", "dt:TEXT,proccode:INTEGER,execcode:INTEGER,patcode:INTEGER,length:INTEGER,money:INTEGER"},
};

TEST_F(ClinicTest, CreatesTheNineTablesWithTheirFieldsInOrder)
{
    QStringList created;
    for (const auto &[name, columns] : kColumns) {
        EXPECT_EQ(columnsOf(*db, name), columns) << name.toStdString();
        created << name;
    }
    // Only the nine names are asked for, so other tables in the same file do not disturb the
    // count, and a result of nine means that none is missing.
    support::SqlRows q
        = run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('doctors', "
                             "'procedures', 'executors', 'executors_procedures', 'graphics', 'patients', "
                             "'patients_procedures', 'patients_doctors', 'schedule')"));
    int count = 0;
    while (q.next())
        ++count;
    EXPECT_EQ(count, 9);
    // A tenth definition fails here until kColumns and the list of names above are extended with
    // it.
    EXPECT_EQ(clinic::tableDefs().size(), 9);
}

TEST_F(ClinicTest, TextWidthsAndRegisters)
{
    struct Width
    {
        QString table;
        QString field;
        int width;
    };
    const Width widths[] = {{"doctors", "name", 50}, {"procedures", "name", 30}, {"procedures", "frequency", 12},
        {"executors", "name", 50}, {"graphics", "begintime", 5}, {"patients", "name", 50}, {"patients", "passtype", 12},
        {"patients_procedures", "frequency", 12}};
    for (const Width &w : widths) {
        // An unknown table gives a null pointer and an unknown field a negative index; the two
        // ASSERTs end the test before either is used.
        const store::TableDef *def = db->table(w.table);
        ASSERT_NE(def, nullptr) << w.table.toStdString();
        const int i = def->fieldIndex(w.field);
        ASSERT_GE(i, 0);
        EXPECT_EQ(def->fields.at(i).width, w.width) << (w.table + "." + w.field).toStdString();
    }
    for (const auto &[name, columns] : kColumns) {
        const bool isRegister = name == "doctors" || name == "procedures" || name == "executors" || name == "patients";
        // Compared both ways: the four registers hand out their own codes, and the other five
        // tables must not, since their code fields refer to rows of the registers.
        EXPECT_EQ(db->table(name)->assignsCode, isRegister) << name.toStdString();
    }
}

// Both rows are appended before the commit, so the second code must differ from the first while
// neither is stored yet. The codes seen in the buffer must then be the ones found in the file.
TEST_F(ClinicTest, RegisterRowsGetTheirCodeAtAppend)
{
    store::DataSession session(*db);
    for (const QString &name : {table::doctors, table::procedures, table::executors, table::patients}) {
        store::Cursor &c = session.open(name);
        c.setBuffering(store::Buffering::OptimisticTable);
        c.append();
        const qint64 first = c.value("code").toLongLong();
        c.append();
        const qint64 second = c.value("code").toLongLong();
        EXPECT_GT(first, 0) << name.toStdString();
        EXPECT_NE(first, second) << name.toStdString();
        ASSERT_TRUE(c.commit().ok());
        support::SqlRows q = run(QStringLiteral("SELECT code FROM %1 ORDER BY code").arg(name));
        QList<qint64> stored;
        while (q.next())
            stored << q.value(0).toLongLong();
        // The query sorts by code, so the pair is sorted as well: the test asks for two different
        // codes, not for rising ones. Exact equality also shows that the commit stored these two
        // rows and no more.
        EXPECT_EQ(stored, QList<qint64>({std::min(first, second), std::max(first, second)})) << name.toStdString();
    }
}

// Values go in through buffered cursors and are read back with plain SQL, which shows what another
// program would find in the file: dates as text, blanks removed, an empty date as NULL.
TEST_F(ClinicTest, ValuesAreStoredInTheFilesForm)
{
    store::DataSession session(*db);
    store::Cursor &patients = session.open(table::patients);
    patients.setBuffering(store::Buffering::OptimisticTable);
    patients.append();
    patients.setValue("name", QStringLiteral("Иванова Анна"));
    patients.setValue("begintime", QDateTime(QDate(2012, 3, 1), QTime(0, 0)));
    patients.setValue("passtype", QStringLiteral("коммерческая")); // the longest list value fills the width
    // The width counts characters, not bytes: the accepted word has 12 letters and this one 13.
    // The refused call leaves the earlier value in place, and that value is what the query below
    // finds.
    EXPECT_THROW(patients.setValue("passtype", QStringLiteral("коммерческаяя")), store::Error);
    ASSERT_TRUE(patients.commit().ok());

    store::Cursor &schedule = session.open(table::schedule);
    schedule.setBuffering(store::Buffering::OptimisticTable);
    // By position: date and time, procedure 12, executor 5, guest 1, 30 minutes, paid.
    schedule.appendRow({QDateTime(QDate(2012, 3, 1), QTime(9, 30)), 12, 5, 1, 30, true});
    ASSERT_TRUE(schedule.commit().ok());

    store::Cursor &pp = session.open(table::patients_procedures);
    pp.setBuffering(store::Buffering::OptimisticTable);
    pp.appendRow({1, 12, 10, QStringLiteral("каждый день")});
    // Text that is no number is refused by an integer field, and the row can still be committed
    // afterwards.
    EXPECT_THROW(pp.setValue("proccount", QStringLiteral("десять")), store::Error);
    ASSERT_TRUE(pp.commit().ok());
    pp.goTop();
    // The text has 11 characters and the field 12, so one blank is added on reading. Code that
    // compares such values has to trim them or count the blank in.
    EXPECT_EQ(pp.value("frequency").toString(), QStringLiteral("каждый день ")) << "filled to its width when read";

    support::SqlRows q = run(QStringLiteral("SELECT name, begintime, endtime, passtype FROM patients"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Иванова Анна"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2012-03-01 00:00:00"));
    EXPECT_TRUE(q.value(2).isNull()) << "an empty date-time is stored as NULL";
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("коммерческая"));

    // typeof() tells the stored type itself: a true value must lie in the file as the integer 1,
    // not as a text.
    q = run(QStringLiteral("SELECT dt, proccode, execcode, patcode, length, money, typeof(money) FROM schedule"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2012-03-01 09:30:00"));
    EXPECT_EQ(q.value(5).toLongLong(), 1);
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("integer"));

    q = run(QStringLiteral("SELECT frequency FROM patients_procedures"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("каждый день")) << "stored without its filling blanks";
}

TEST_F(ClinicTest, BegintimeHoldsFiveCharacters)
{
    store::DataSession session(*db);
    store::Cursor &graphics = session.open(table::graphics);
    graphics.setBuffering(store::Buffering::OptimisticTable);
    graphics.append();
    graphics.setValue("begintime", QStringLiteral("09:30"));
    EXPECT_THROW(graphics.setValue("begintime", QStringLiteral("09:30:00")), store::Error);
    // The value with seconds has eight characters and is refused whole, not cut to five; the
    // earlier 09:30 stays.
    EXPECT_EQ(graphics.value("begintime").toString(), QStringLiteral("09:30"));
}

// With the relation set, moving the cursor of the pairs limits the timetable cursor to the rows
// whose key equals the pair's. Both sides must build that key in the same way, executor first.
TEST_F(ClinicTest, GraphicsFollowTheCurrentPairThroughEpind)
{
    addPair(5, 12);
    addPair(5, 3);
    addPair(7, 12);
    addTimetableRow(5, 12, "10:00", "2012-03-15");
    addTimetableRow(5, 12, "09:00", "2012-03-15");
    addTimetableRow(5, 12, "11:00", "2012-03-01");
    addTimetableRow(7, 12, "08:00", "2012-03-01");
    addTimetableRow(12, 5, "12:00", "2012-03-01"); // the swapped codes belong to no pair here

    store::DataSession session(*db);
    store::Cursor &pairs = session.open(table::executors_procedures);
    store::Cursor &graphics = session.open(table::graphics);
    graphics.setOrder(tag::epind);
    session.setRelation(table::executors_procedures, clinic::pairKeyOfRow(), table::graphics, tag::epind);

    struct Step
    {
        int recNo;
        QStringList times;
    };
    // Record numbers follow the order of storing: 1 is the pair 5, 12, then 5, 3 and 7, 12. Rows
    // with equal keys come as stored, so 10:00 stands before 09:00 and the older version with
    // 11:00 comes last. The second pair has no rows, and the loop ends at once.
    const Step steps[] = {{1, {"10:00", "09:00", "11:00"}}, {2, {}}, {3, {"08:00"}}};
    for (const Step &s : steps) {
        pairs.goToRecord(s.recNo);
        QStringList times;
        for (graphics.goTop(); !graphics.eof(); graphics.skip())
            times << graphics.value("begintime").toString();
        EXPECT_EQ(times, s.times) << "pair " << pairs.recNo();
    }

    // The pairs still stand on record 3, which is 7, 12, so the key sought lies within the related
    // rows.
    EXPECT_TRUE(graphics.seek(pairKey(7, 12)));
    EXPECT_EQ(graphics.value("begintime").toString(), QStringLiteral("08:00"));
}

TEST_F(ClinicTest, FdbtOrdersByVersionThenBeginTime)
{
    addTimetableRow(5, 12, "10:00", "2012-03-15");
    addTimetableRow(5, 12, "09:00", "2012-03-15");
    addTimetableRow(7, 3, "11:00", "2012-03-01");
    addTimetableRow(5, 12, "08:00", "2013-01-01");
    addTimetableRow(5, 12, "10:30", "2012-03-01");
    // Written with plain SQL because addTimetableRow() supplies a date. This row has none and must
    // come before all dated ones.
    run(QStringLiteral("INSERT INTO graphics (execcode, proccode, begintime, length) VALUES (1, 1, '13:00', 5)"));

    store::DataSession session(*db);
    store::Cursor &graphics = session.open(table::graphics);
    graphics.setOrder(tag::fdbt);
    QStringList order;
    for (graphics.goTop(); !graphics.eof(); graphics.skip())
        order << graphics.value("begintime").toString();
    // The order runs across pairs: 11:00 of 7, 3 stands after 10:30 of 5, 12 because both are of
    // 2012-03-01. The date decides first, so 08:00 of 2013 comes last although it is the earliest
    // time.
    EXPECT_EQ(order, QStringList({"13:00", "10:30", "11:00", "09:00", "10:00", "08:00"}));
}

TEST_F(ClinicTest, PatientAndDoctorTagsFindTheirRows)
{
    run("INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (2, 1, 5, 'неважно')");
    run("INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (1, 4, 3, 'через день')");
    run("INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (2, 3, 0, 'неважно')");
    run("INSERT INTO patients_doctors (patcode, doctcode, doctdate) VALUES (1, 9, '2012-03-01')");
    run("INSERT INTO patients_doctors (patcode, doctcode, doctdate) VALUES (1, 4, '2012-03-02')");

    store::DataSession session(*db);
    store::Cursor &pp = session.open(table::patients_procedures);
    // The range keeps only guest 2, whose rows were stored first and third. Procedure 4 of guest
    // 1, stored between them, must not appear.
    pp.setKeyRange(tag::patcode, QVariant(qlonglong(2)));
    QList<qint64> procs;
    for (pp.goTop(); !pp.eof(); pp.skip())
        procs << pp.value("proccode").toLongLong();
    EXPECT_EQ(procs, QList<qint64>({1, 3}));

    store::Cursor &pd = session.open(table::patients_doctors);
    // Here the tag only sorts and does not limit: doctor 9 was stored first, yet 4 comes before
    // it.
    pd.setOrder(tag::doctcode);
    QList<qint64> doctors;
    for (pd.goTop(); !pd.eof(); pd.skip())
        doctors << pd.value("doctcode").toLongLong();
    EXPECT_EQ(doctors, QList<qint64>({4, 9}));
}

// The key has 20 characters, ten for each code: 5 gets nine blanks before it and 12 gets eight.
// Without the filling, 1, 23 and 12, 3 would both read "123"; with it they differ, and the keys
// sort as the numbers do.
TEST(PairKey, RightAlignsEachCodeInTen)
{
    EXPECT_EQ(pairKey(5, 12), QStringLiteral("         5        12"));
    EXPECT_EQ(pairKey(1234567890, 7), QStringLiteral("1234567890         7"));
    EXPECT_NE(pairKey(1, 23), pairKey(12, 3));
}

// Holds only a directory and no database, because each test first writes a file in the older form
// and then opens it again with the present definitions.
class OlderFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(OlderFile, KeepsItsDataAndGainsTheMissingFields)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("data/virando.db");
    {
        // An older build: procedures without nomoney, schedule without money, no graphics table at all.
        store::Database old(path);
        ASSERT_TRUE(
            support::run(old, "CREATE TABLE procedures (code INTEGER, name TEXT, frequency TEXT, peoples INTEGER)")
                .ok());
        ASSERT_TRUE(support::run(old, "INSERT INTO procedures VALUES (7, 'Массаж', 'каждый день', 2)").ok());
        // Code 3 is stored after 7 on purpose: the first record must still be 7, and the next new
        // code must follow the highest code, not the one stored last.
        ASSERT_TRUE(support::run(old, "INSERT INTO procedures VALUES (3, 'Ванна', 'неважно', 1)").ok());
        ASSERT_TRUE(support::run(old,
            "CREATE TABLE schedule (dt TEXT, proccode INTEGER, execcode INTEGER, patcode INTEGER, "
            "length INTEGER)")
                        .ok());
        ASSERT_TRUE(support::run(old, "INSERT INTO schedule VALUES ('2012-03-01 09:30:00', 7, 5, 1, 30)").ok());
    }

    store::Database db(path);
    // Has three things to do to this file: add nomoney to procedures, add money to schedule and
    // create graphics. The added fields must come last, as they do in kColumns, or values given by
    // position would land in the wrong fields.
    clinic::defineTables(db);

    EXPECT_EQ(columnsOf(db, "procedures"),
        QStringLiteral("code:INTEGER,name:TEXT,frequency:TEXT,peoples:INTEGER,nomoney:INTEGER"));
    EXPECT_EQ(columnsOf(db, "schedule"),
        QStringLiteral("dt:TEXT,proccode:INTEGER,execcode:INTEGER,patcode:INTEGER,length:INTEGER,money:INTEGER"));
    EXPECT_EQ(columnsOf(db, "graphics"),
        QStringLiteral("execcode:INTEGER,proccode:INTEGER,begintime:TEXT,length:INTEGER,fromdate:TEXT"));

    store::DataSession session(db);
    store::Cursor &procs = session.open(table::procedures);
    ASSERT_EQ(procs.recordCount(), 2);
    procs.goTop();
    EXPECT_EQ(procs.value("code").toLongLong(), 7);
    EXPECT_EQ(procs.value("name").toString().trimmed(), QStringLiteral("Массаж"));
    EXPECT_EQ(procs.value("frequency").toString(), QStringLiteral("каждый день "));
    EXPECT_EQ(procs.value("peoples").toLongLong(), 2);

    procs.setBuffering(store::Buffering::OptimisticTable);
    procs.append();
    // The highest code in the file is 7, so the new one is 8; counting on from the last stored row
    // would give 4. The row stays in the buffer, as nothing commits it.
    EXPECT_EQ(procs.value("code").toLongLong(), 8) << "a new code follows the codes the file holds";

    store::Cursor &schedule = session.open(table::schedule);
    ASSERT_EQ(schedule.recordCount(), 1);
    schedule.goTop();
    // The text written by plain SQL must read back as a date-time, so rows from before the change
    // keep their meaning.
    EXPECT_EQ(schedule.value("dt").toDateTime(), QDateTime(QDate(2012, 3, 1), QTime(9, 30)));
    EXPECT_EQ(schedule.value("length").toLongLong(), 30);
}

// The indexes of a table as the file holds them: "name" or "name UNIQUE", by name.
QStringList indexesOf(const store::Database &db, const QString &table)
{
    // Columns 1, 2 and 3 of index_list are the index's name, whether it is unique, and what made
    // it.
    support::SqlRows q = support::run(db, QStringLiteral("PRAGMA index_list(\"%1\")").arg(table));
    QStringList out;
    while (q.next()) {
        if (q.value(3).toString() == QLatin1String("c")) // made by CREATE INDEX, not by a constraint
            out << q.value(1).toString() + (q.value(2).toInt() ? QStringLiteral(" UNIQUE") : QString());
    }
    // SQLite does not list the indexes by name, so they are sorted to make whole lists comparable.
    out.sort();
    return out;
}

TEST_F(ClinicTest, EveryRegisterHasAUniqueIndexOnItsCodeAndTheQueriesTheirIndexes)
{
    for (const char *name : {"doctors", "procedures", "executors", "patients"})
        EXPECT_TRUE(indexesOf(*db, name).contains(QStringLiteral("%1_code UNIQUE").arg(name))) << name;
    // The whole list is compared, not just searched: a new index on this table must be added here
    // too, in its place by name.
    EXPECT_EQ(indexesOf(*db, "schedule"),
        QStringList({"schedule_executor_dt", "schedule_pair_dt", "schedule_patient", "schedule_patient_dt",
            "schedule_procedure_dt"}));
    EXPECT_EQ(indexesOf(*db, "executors_procedures"),
        QStringList({"executors_procedures_pair", "executors_procedures_proccode"}));
    // The index guards what the register promises, whoever writes to the file.
    run("INSERT INTO doctors (code, name) VALUES (4, 'Иванов')");
    // The second row goes in by plain SQL, past the cursors that hand out codes, so the refusal
    // has to come from the unique index in the file.
    EXPECT_FALSE(support::tryRun(*db, "INSERT INTO doctors (code, name) VALUES (4, 'Петров')").ok());
}

// The same file is opened twice with the present definitions: first with code 2 held by two
// doctors, then after one of them has got another code. Each opening is a start of the program as
// far as the indexes are concerned.
TEST_F(OlderFile, GainsTheIndexesAtStartAndKeepsWorkingWithRepeatedCodes)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("data/virando.db");
    {
        // An older build: no index on any code, and two doctors that share one.
        store::Database old(path);
        ASSERT_TRUE(support::run(old, "CREATE TABLE doctors (code INTEGER, name TEXT)").ok());
        ASSERT_TRUE(support::run(old, "INSERT INTO doctors VALUES (2, 'Иванов'), (2, 'Петров'), (3, 'Сидоров')").ok());
        ASSERT_TRUE(support::run(old, "CREATE TABLE executors (code INTEGER, name TEXT)").ok());
        ASSERT_TRUE(support::run(old, "INSERT INTO executors VALUES (1, 'Орлова'), (2, 'Павлов')").ok());
        ASSERT_TRUE(support::run(old,
            "CREATE TABLE schedule (dt TEXT, proccode INTEGER, execcode INTEGER, patcode INTEGER, "
            "length INTEGER, money INTEGER)")
                        .ok());
    }
    {
        store::Database db(path);
        // SQLite refuses a unique index over repeated values. That must not stop the start:
        // doctors gets a plain index instead, and the other tables still get theirs in the same
        // call.
        ASSERT_NO_THROW(clinic::defineTables(db));
        EXPECT_EQ(indexesOf(db, "executors"), QStringList {"executors_code UNIQUE"});
        EXPECT_EQ(indexesOf(db, "doctors"), QStringList {"doctors_code_repeated"})
            << "the repeats keep the unique index from being made; look-ups are indexed all the same";
        EXPECT_TRUE(indexesOf(db, "schedule").contains("schedule_executor_dt"));
        support::SqlRows q = support::run(db, "SELECT count(*) FROM doctors");
        ASSERT_TRUE(q.ok());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3) << "no row is lost";
        // Code 1 is free among the doctors, so the codes become 1, 2 and 3, and nothing stands in
        // the way of a unique index any more.
        ASSERT_TRUE(support::run(db, "UPDATE doctors SET code = 1 WHERE name = 'Иванов'").ok());
    }
    // Once the repeat is gone, the next start makes the unique index in place of the plain one.
    store::Database db(path);
    clinic::defineTables(db);
    // A list with this one name also shows that the plain index has been dropped, not left beside
    // the unique one.
    EXPECT_EQ(indexesOf(db, "doctors"), QStringList {"doctors_code UNIQUE"});
}

} // namespace
