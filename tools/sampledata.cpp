// Fills a database with a sample resort, so that a newcomer sees a living board at once and benchmarks have
// their large data. Usage: sampledata [--large] [database file, default data/virando.db]
#include "sample/sampledata.h"

#include "clinic/tables.h"
#include "store/database.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool large = args.removeAll(QStringLiteral("--large")) > 0;
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "usage: sampledata [--large] [database file, default data/virando.db]\n");
        return 2;
    }
    const QString path = args.isEmpty() ? QStringLiteral("data/virando.db") : args.first();
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        store::Database db(path);
        clinic::defineTables(db);
        QSqlQuery any = store::sql::exec(db.connection(), QStringLiteral("SELECT count(*) FROM executors"));
        if (any.next() && any.value(0).toInt() > 0) {
            std::fprintf(stderr, "sampledata: %s already holds data; give an empty or new file\n", qPrintable(path));
            return 1;
        }
        const sample::SampleSize size = large ? sample::SampleSize::large() : sample::SampleSize::small();
        sample::SampleData::fill(db, size, QDate::currentDate());
        std::printf(
            "sampledata: %s filled (%d pairs, %d patients, %d doctors, %d bookings) for the period from today\n",
            qPrintable(path), size.pairs, size.patients, size.doctors, size.bookings);
    } catch (const store::Error &e) {
        std::fprintf(stderr, "sampledata: %s\n", e.what());
        return 1;
    }
    return 0;
}
