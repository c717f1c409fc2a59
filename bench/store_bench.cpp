// Table store: opening the file and a session, opening and walking a large table, committing many changes in
// one transaction, and a work table from rows of values.
#include "sample/fileconnection.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/valuestable.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

struct Fixture
{
    // Declared before db, hence destroyed after it: the Database object is gone before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;

    explicit Fixture(int rows)
    {
        db = std::make_unique<store::Database>(dir.filePath("bench.db"));
        using store::FieldDef;
        store::TableDef t;
        t.name = "schedule";
        t.fields = {FieldDef::dateTime("dt"), FieldDef::integer("proccode"), FieldDef::integer("execcode"),
            FieldDef::integer("patcode"), FieldDef::integer("length"), FieldDef::logical("money")};
        db->defineTable(t);
        // Written by a tool of SQLite's own, in one transaction.
        const sample::FileConnection tool(*db);
        QSqlQuery q(tool.db());
        q.exec("BEGIN");
        q.prepare("INSERT INTO schedule VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(
                QString("2012-03-%1 09:%2:00").arg(1 + i % 28, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')));
            q.addBindValue(i % 30);
            q.addBindValue(i % 40);
            q.addBindValue(i);
            q.addBindValue(30);
            q.addBindValue(i % 2);
            q.exec();
        }
        q.exec("COMMIT");
    }
};

void OpenAndWalk10000(benchmark::State &state)
{
    Fixture f(10000);
    for (auto _ : state) {
        store::DataSession s(*f.db);
        store::Cursor &c = s.open("schedule");
        c.setBuffering(store::Buffering::OptimisticTable);
        qint64 sum = 0;
        for (c.goTop(); !c.eof(); c.skip(1))
            sum += c.value(3).toLongLong();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(OpenAndWalk10000)->Unit(benchmark::kMillisecond);

// The start path: the file opened (its checks, journal mode and counters) and a table defined on it.
void OpenTheFile(benchmark::State &state)
{
    Fixture f(0);
    const QString path = f.db->path();
    const store::TableDef schedule = *f.db->table("schedule");
    f.db.reset();
    for (auto _ : state) {
        store::Database db(path);
        db.defineTable(schedule);
        benchmark::DoNotOptimize(db.isReadOnly());
    }
}
BENCHMARK(OpenTheFile)->Unit(benchmark::kMicrosecond);

// What every form pays before it reads: a session with its own connection, and its end.
void SessionOnTheFile(benchmark::State &state)
{
    Fixture f(0);
    for (auto _ : state) {
        store::DataSession s(*f.db);
        benchmark::DoNotOptimize(s.transactionLevel());
    }
}
BENCHMARK(SessionOnTheFile)->Unit(benchmark::kMicrosecond);

// A board's grid of 2000 rows from values the program holds.
void ValuesTable2000(benchmark::State &state)
{
    Fixture f(0);
    using store::FieldDef;
    const QList<FieldDef> fields {FieldDef::dateTime("dt"), FieldDef::integer("proccode"), FieldDef::text("name", 20),
        FieldDef::logical("money")};
    QList<QVariantList> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({QDateTime(QDate(2012, 3, 1 + i % 28), QTime(9, i % 60)), i % 30, QString("row %1").arg(i), i % 2});
    store::DataSession s(*f.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(store::valuesTable(s, "curvalues", fields, rows).recordCount());
}
BENCHMARK(ValuesTable2000)->Unit(benchmark::kMillisecond);

void Change1000AndCommit(benchmark::State &state)
{
    Fixture f(10000);
    store::DataSession s(*f.db);
    store::Cursor &c = s.open("schedule");
    c.setBuffering(store::Buffering::OptimisticTable);
    int round = 0;
    for (auto _ : state) {
        // The stored length is 30, so the first pass writes 31 and the next 32: no pass rewrites
        // the value already there.
        ++round;
        c.goTop();
        for (int i = 0; i < 1000; ++i, c.skip(1))
            c.setValue(4, 30 + round);
        store::Transaction t(s);
        // end() is reached only when commit() has succeeded.
        if (!c.commit().ok() || !t.end().ok())
            state.SkipWithError("commit failed");
    }
}
BENCHMARK(Change1000AndCommit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
