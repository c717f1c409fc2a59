// Several workstations at once on one database (a file, or a server), each a process of its own driving the board by
// clicks: the bookings of bystanders are never touched, nothing clicked stays booked, nothing is doubled, and a stale
// write is a failure said as such.
#include "boardfixture.h"
#include "support/rawsql.h"

#include <QProcess>
#include <QSqlQuery>

using namespace boardtest;

namespace {

class Workstations : public BoardTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    Workstations() : BoardTest(GetParam()) { }

    static constexpr int Processes = 8;
    static constexpr int Bystanders = 100000;
    static constexpr int Rounds = 12;

    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 100);
        pair(exec, proc);
        for (const char *time : {"09:00", "09:30", "10:00"})
            slot(exec, proc, time, 30, day(1, 1));
        const int otherExec = executor("Орлова Вера");
        const int otherProc = procedure("Ванна", 100);
        pair(otherExec, otherProc);
        const QDateTime begin(day(1), QTime(0, 0)), end(day(31), QTime(23, 59));
        for (int i = 0; i < Processes; ++i) {
            clicking.append(patient(QStringLiteral("Пациент %1").arg(i + 1), begin, end));
            prescribe(clicking.last(), proc, 5, QStringLiteral("каждый день"));
        }
        const int bystander = patient(QStringLiteral("Сторонний"), begin, end);
        // Years of other people's bookings, on both pairs and in the very cells that are clicked (never on a
        // Sunday, never beyond the cells' capacity).
        auto row = [&](int i) {
            const bool samePair = i % 1000 == 0; // a few in every clicked cell
            QDate d = samePair ? day(1 + i % 28) : day(1).addDays(-(i % 2000));
            if (d.dayOfWeek() == Qt::Sunday)
                d = d.addDays(1);
            return QVariantList {store::codec::slotText(d, i % 20 == 0 ? "09:00" : "09:30"),
                samePair ? proc : otherProc, samePair ? exec : otherExec, bystander};
        };
        if (GetParam().kind == support::Engine::Kind::Postgres) {
            // On a server, a thousand rows a statement.
            for (int from = 0; from < Bystanders; from += 1000) {
                QStringList values;
                QVariantList params;
                for (int i = from; i < std::min(Bystanders, from + 1000); ++i) {
                    values << QStringLiteral("(?, ?, ?, ?, 30, 0)");
                    params << row(i);
                }
                run("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES "
                        + values.join(QLatin1Char(',')),
                    params);
            }
            this->bystander = bystander;
            return;
        }
        // So many rows are written by a tool of SQLite's own, in one transaction through one prepared statement.
        support::SqliteConnection tool(path());
        QSqlDatabase toolDb = tool.db();
        ASSERT_TRUE(toolDb.transaction());
        QSqlQuery insert(toolDb);
        insert.prepare(
            "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, ?, ?, 30, 0)");
        for (int i = 0; i < Bystanders; ++i) {
            for (const QVariant &value : row(i))
                insert.addBindValue(value);
            ASSERT_TRUE(insert.exec());
        }
        insert.finish();
        ASSERT_TRUE(toolDb.commit());
        this->bystander = bystander;
    }

    int exec = 0, proc = 0, bystander = 0;
    QList<int> clicking;
};

TEST_P(Workstations, EightBoardsBookingAndRemovingAtOnceTouchOnlyTheirOwnBookings)
{
    // Three working days in a row from each (March 2012: Sundays are the 4th, 11th, 18th and 25th).
    const int firstDays[] = {1, 5, 12, 15, 19, 26};
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < Processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(BOARDWORKER),
            db.workstationArguments() << QString::number(clicking.at(i)) << QString::number(firstDays[i % 6])
                                      << QString::number(Rounds));
        workers.push_back(std::move(p));
    }
    QStringList failures;
    for (int i = 0; i < Processes; ++i) {
        QProcess &p = *workers.at(i);
        ASSERT_TRUE(p.waitForFinished(240000)) << "worker " << i;
        const QString trace = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << trace.toStdString();
        if (qEnvironmentVariableIsSet("BOARDWORKER_TRACE"))
            std::fprintf(stderr, "worker %d:\n%s", i, trace.toUtf8().constData());
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            // A write that another workstation made stale fails as a whole and says so; nothing else is said.
            EXPECT_TRUE(line == QStringLiteral("MSG Неудача")) << "worker " << i << ": " << line.toStdString();
            failures << line;
        }
    }
    EXPECT_EQ(bookings("patcode = ?", {bystander}), Bystanders) << "a bystander's booking was removed";
    for (int pat : std::as_const(clicking))
        EXPECT_EQ(bookings("patcode = ?", {pat}), 0) << "a clicked booking was left, patient " << pat;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT dt, patcode, proccode FROM schedule GROUP BY 1, 2, 3 "
                     "HAVING COUNT(*) > 1 AND patcode <> ?) AS doubled",
                  {bystander})
                  .toInt(),
        0)
        << "a booking was doubled";
    RecordProperty("conflicts", int(failures.size()));
}

INSTANTIATE_TEST_SUITE_P(Board, Workstations, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
