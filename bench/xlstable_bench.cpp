// The table export of a month's booked timetable (40 slot rows by a time column and 31 days of names) into a
// LibreOffice Calc that is already running: a private headless office on a pipe of its own.
#include "privateoffice.h"
#include "reports/spreadsheet.h"
#include "reports/xlstable.h"
#include "store/database.h"
#include "store/datasession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

void fillTimetable(store::DataSession &session, int slotCount, int days)
{
    QList<store::FieldDef> fields {store::FieldDef::text("begintime", 5)};
    for (int d = 1; d <= days; ++d)
        fields.append(store::FieldDef::text(QStringLiteral("d201210%1").arg(d, 2, 10, QLatin1Char('0')), 60));
    store::Cursor &c = session.createWorkTable("curtimetable", fields);
    for (int s = 0; s < slotCount; ++s) {
        QVariantList row {
            QStringLiteral("%1:%2").arg(8 + s / 4, 2, 10, QLatin1Char('0')).arg(s % 4 * 15, 2, 10, QLatin1Char('0'))};
        for (int d = 1; d <= days; ++d)
            row.append((s + d) % 3 ? QStringLiteral("Иванова А.П., Петров С.С.") : QString());
        c.appendRow(row);
    }
}

void BM_xlstableMonth(benchmark::State &state)
{
    QTemporaryDir dir;
    store::Database db(dir.filePath("data/virando.db"));
    store::DataSession session(db);
    fillTimetable(session, 40, 31);
    // Started here, outside the measurement: the export meets an office that runs already.
    PrivateOffice office;
    for (auto _ : state)
        reports::xlstable(session, "curtimetable");
}
BENCHMARK(BM_xlstableMonth)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
