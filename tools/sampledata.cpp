// Fills a database with a sample resort, so that a newcomer sees a living board at once and benchmarks have
// their large data. Usage: sampledata [--large] [--pairs N] [--bookings N] [--years N] [--history-bookings N]
// [database file, default data/virando.db]
#include "sample/sampledata.h"

#include "clinic/tables.h"
#include "store/database.h"
#include "store/query.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace {

// A whole number of at least `minimum` given to the option, nothing when the option is absent; throws the
// message for the user when the text is not such a number.
std::optional<int> count(const QCommandLineParser &parser, const QString &option, int minimum)
{
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    const int n = parser.value(option).toInt(&ok);
    if (!ok || n < minimum)
        throw QStringLiteral("--%1 wants a whole number of at least %2, not \"%3\"")
            .arg(option)
            .arg(minimum)
            .arg(parser.value(option));
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills an empty database with a sample resort."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("large"), QStringLiteral("100 pairs and 200 000 bookings in the working period.")},
        {QStringLiteral("pairs"), QStringLiteral("Executor-procedure pairs, each with its timetable."),
            QStringLiteral("N")},
        {QStringLiteral("bookings"), QStringLiteral("Bookings in the working period and the month before it."),
            QStringLiteral("N")},
        {QStringLiteral("years"), QStringLiteral("Years of older history before that."), QStringLiteral("N")},
        {QStringLiteral("history-bookings"),
            QStringLiteral("Bookings spread over the history (default: as many a day as in the working period)."),
            QStringLiteral("N")},
    });
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The database, default data/virando.db."));
    parser.process(app);
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }

    sample::SampleSize size
        = parser.isSet(QStringLiteral("large")) ? sample::SampleSize::large() : sample::SampleSize::small();
    try {
        if (const auto n = count(parser, QStringLiteral("pairs"), 1)) {
            size.pairs = *n;
            // Enough executors and procedures for the pairs to be different ones.
            while (size.executors * size.procedures < size.pairs * 3)
                ++size.procedures;
        }
        if (const auto n = count(parser, QStringLiteral("bookings"), 0))
            size.bookings = *n;
        if (const auto n = count(parser, QStringLiteral("years"), 0))
            size.historyYears = *n;
        size.historyBookings = size.atPeriodRate(size.bookings);
        if (const auto n = count(parser, QStringLiteral("history-bookings"), 0))
            size.historyBookings = *n;
    } catch (const QString &message) {
        std::fprintf(stderr, "sampledata: %s\n", qPrintable(message));
        return 2;
    }

    const QString path = parser.positionalArguments().value(0, QStringLiteral("data/virando.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        store::Database db(path);
        clinic::defineTables(db);
        const auto holdsData = [&] {
            // The read ends with the query, before the fill writes on a connection of its own.
            store::Query any(db, QStringLiteral("SELECT count(*) FROM executors"));
            return any.next() && any.value(0).toInt() > 0;
        };
        if (holdsData()) {
            std::fprintf(stderr, "sampledata: %s already holds data; give an empty or new file\n", qPrintable(path));
            return 1;
        }
        sample::SampleData::fill(db, size, QDate::currentDate());
        std::printf("sampledata: %s filled (%d pairs, %d patients, %d doctors, %d bookings, %d more over %d years "
                    "of history) for the period from today\n",
            qPrintable(path), size.pairs, size.patients + (size.historyYears > 0 ? size.historyPatients() : 0),
            size.doctors, size.bookings, size.historyYears > 0 ? size.historyBookings : 0, size.historyYears);
    } catch (const store::Error &e) {
        std::fprintf(stderr, "sampledata: %s\n", e.what());
        return 1;
    }
    return 0;
}
