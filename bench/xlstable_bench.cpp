// The table export of a month's booked timetable (40 slot rows by a time column and 31 days of names) into a
// LibreOffice Calc that is already running: a private headless office on a pipe of its own.
#include "reports/spreadsheet.h"
#include "reports/xlstable.h"
#include "store/database.h"
#include "store/datasession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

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

// True while a process's command line names the pipe.
bool officeRuns(const QString &pipe)
{
    const QByteArray needle = QStringLiteral("pipe,name=%1;").arg(pipe).toUtf8();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(needle))
            return true;
    }
    return false;
}

void BM_xlstableMonth(benchmark::State &state)
{
    QTemporaryDir dir;
    QTemporaryDir profile;
    reports::SpreadsheetSettings &settings = reports::Spreadsheet::settings();
    settings.pipeName = QStringLiteral("virando_bench_%1").arg(QCoreApplication::applicationPid());
    settings.arguments = {QStringLiteral("--headless"),
        QStringLiteral("-env:UserInstallation=%1").arg(QUrl::fromLocalFile(profile.path()).toString())};
    store::Database db(dir.filePath("data/virando.db"));
    store::DataSession session(db);
    fillTimetable(session, 40, 31);
    {
        // Started here, outside the measurement: the export meets an office that runs already.
        reports::Spreadsheet start;
        start.attach();
    }
    for (auto _ : state)
        reports::xlstable(session, "curtimetable");
    reports::Spreadsheet stop;
    stop.attach();
    stop.quit();
    // The profile is removed with its directory once the office has gone.
    for (int i = 0; i < 200 && officeRuns(settings.pipeName); ++i)
        QThread::msleep(100);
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
