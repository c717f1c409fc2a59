// Several workstations, each a process of its own with the board open for the same guest, click the same
// cell at the same moment, round after round, single bookings and series: the guest is never booked twice
// into a cell, and each workstation is told only that the guest is already there (or, by the check, that the
// booking overlaps the guest's), or that its commit failed.
//
// VIRANDO_RACE_CLICKS sets the clicks of each test, across its processes (by default a few hundred).
#include "boardfixture.h"
#include "store/sqlite/sql.h"
#include "support/childprogram.h"
#include "support/rawsql.h"

#include <QMap>

#include <cstdio>
#include <sqlite3.h>

using namespace boardtest;

namespace {

const QString InCell = QStringLiteral("Здесь уже есть этот пациент!");
// The check reads the cell before the overlap: a booking committed in between meets the overlap rule.
const QString Overlap = QStringLiteral("Пересечение с другими процедурами!");
const QString Failure = QStringLiteral("Неудача");

// The prompter of a racing workstation: answers OK, and notes whether each message came after the click had
// begun a write transaction, i.e. from its commit rather than from its check.
class RacePrompter : public framework::Prompter
{
public:
    RacePrompter() { framework::setPrompter(this); }
    ~RacePrompter() override { framework::setPrompter(nullptr); }
    framework::Answer ask(const QString &text, const QString &, framework::Buttons, framework::Icon) override
    {
        shown << text;
        if (begun)
            ++afterBegin;
        return framework::Answer::Ok;
    }
    static int traced(unsigned, void *self, void *, void *sql)
    {
        if (qstrncmp(static_cast<const char *>(sql), "BEGIN IMMEDIATE", 15) == 0)
            static_cast<RacePrompter *>(self)->begun = true;
        return 0;
    }
    QStringList shown;
    bool begun = false;
    int afterBegin = 0;
};

// One racing workstation: "<book|series> <day> <row>" clicks that cell of March 2012 (Ctrl for a series) and
// answers "done <messages from the commit>" followed by each message shown, each after a "|".
const support::RoleRegistration racingBoard("racingBoard", [](const QStringList &arguments) {
    store::DatabaseOptions options;
    options.busyTimeoutMs = 5000;
    store::Database database(arguments.value(0), options);
    clinic::defineTables(database);
    framework::app().database = &database;
    clinic::globals().reset(day(1));
    clinic::globals().statdate0 = day(1);
    clinic::globals().statdate1 = day(31);
    RacePrompter prompts;
    {
        board::frmschedule b(arguments.value(1).toInt());
        b.resize(1800, 600);
        b.load();
        b.show();
        b.buildAllPages();
        b.scheduleTable();
        ::sqlite3 *handle = store::sql::handleOf(support::sessionSqlite(b.session()));
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &RacePrompter::traced, &prompts);
        support::answer(QStringLiteral("ready"));
        for (QString request = support::readRequest(); !request.isEmpty(); request = support::readRequest()) {
            const QStringList words = request.split(QLatin1Char(' '));
            prompts.shown.clear();
            prompts.begun = false;
            prompts.afterBegin = 0;
            const QPoint at = cellPoint(&b, words.value(1).toInt(), words.value(2).toInt());
            QWidget *target = b.childAt(at);
            if (!target)
                return 4;
            QTest::mouseClick(target, Qt::LeftButton,
                words.value(0) == QLatin1String("series") ? Qt::ControlModifier : Qt::NoModifier,
                target->mapFrom(&b, at));
            QString line = QStringLiteral("done %1").arg(prompts.afterBegin);
            for (const QString &text : std::as_const(prompts.shown))
                line += QLatin1Char('|') + text;
            support::answer(line);
        }
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    }
    framework::app().database = nullptr;
    return 0;
});

struct Crowd
{
    const char *name;
    int processes;
    int clicks; // by default
};

void PrintTo(const Crowd &c, std::ostream *os)
{
    *os << c.name;
}

// "Массаж" of "Петрова" at four times of the day, without a limit of patients and never free.
class Race : public BoardTest, public ::testing::WithParamInterface<Crowd>
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 0);
        pair(exec, proc);
        for (const char *time : {"09:00", "09:30", "10:00", "10:30"})
            slot(exec, proc, time, 30, day(1, 1));
        guest = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
        prescribe(guest, proc);
        for (int d = 1; d <= 31; ++d) {
            if (day(d).dayOfWeek() != Qt::Sunday)
                workingDays.append(d);
        }
    }
    // The working days of a series from the day to the board's last.
    int seriesDays(int from) const
    {
        return int(std::count_if(workingDays.cbegin(), workingDays.cend(), [&](int d) { return d >= from; }));
    }
    int exec = 0, proc = 0, guest = 0;
    QList<int> workingDays;
};

TEST_P(Race, TheSameGuestIntoTheSameCellAtOnceIsBookedOnce)
{
    const Crowd &crowd = GetParam();
    const int clicks = qEnvironmentVariableIsSet("VIRANDO_RACE_CLICKS")
        ? qEnvironmentVariableIntValue("VIRANDO_RACE_CLICKS")
        : crowd.clicks;
    const int rounds = std::max(1, clicks / crowd.processes);
    std::vector<std::unique_ptr<support::ChildProgram>> boards;
    for (int i = 0; i < crowd.processes; ++i)
        boards.push_back(std::make_unique<support::ChildProgram>(
            QStringLiteral("racingBoard"), QStringList {path(), QString::number(guest)}));
    for (auto &b : boards)
        ASSERT_EQ(b->next(), "ready");

    int doubled = 0, overbookedRounds = 0, emptyRounds = 0, failures = 0;
    QMap<QString, int> refusals; // by where and what
    QStringList wrong;
    for (int r = 0; r < rounds; ++r) {
        const bool series = r % 5 == 4;
        const int d = workingDays.at(r * 7 % workingDays.size());
        const int row = r % 4 + 1;
        // All at once: every workstation has its request before any has answered.
        const QString request = QStringLiteral("%1 %2 %3").arg(series ? "series" : "book").arg(d).arg(row);
        for (auto &b : boards)
            b->send(request);
        int silent = 0;
        bool failed = false;
        for (auto &b : boards) {
            const QStringList parts = b->next(60000).split(QLatin1Char('|'));
            const QStringList texts = parts.mid(1);
            if (!parts.first().startsWith(QLatin1String("done ")))
                wrong << parts.first();
            if (texts.isEmpty()) {
                ++silent;
            } else if (texts == QStringList {InCell} || texts == QStringList {Overlap}) {
                const bool atCommit = parts.first() != QLatin1String("done 0");
                refusals[(atCommit ? QStringLiteral("at the commit: ") : QStringLiteral("at the check: "))
                    + texts.first()]
                    += 1;
            } else if (texts == QStringList {Failure}) {
                ++failures;
                failed = true;
            } else {
                wrong << texts.join(QLatin1String(" / "));
            }
        }
        const int stored = bookings("patcode = ?", {guest});
        doubled += scalar("SELECT count(*) FROM (SELECT dt FROM schedule WHERE patcode = ? GROUP BY dt "
                          "HAVING count(*) > 1)",
            {guest})
                       .toInt();
        if (silent > 1)
            ++overbookedRounds;
        // Each workstation that was told nothing has booked; nobody booked only when a commit failed.
        EXPECT_EQ(stored, silent * (series ? seriesDays(d) : 1)) << "round " << r << ": " << request.toStdString();
        if (silent == 0 && !failed)
            ++emptyRounds;
        run("DELETE FROM schedule WHERE patcode = ?", {guest});
    }
    for (auto &b : boards)
        EXPECT_TRUE(b->finish());

    EXPECT_EQ(doubled, 0) << "bookings of the guest doubled in a cell";
    EXPECT_EQ(overbookedRounds, 0) << "rounds in which more than one workstation booked";
    EXPECT_EQ(emptyRounds, 0) << "rounds refused by everyone with nothing booked";
    EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 5).join(QLatin1String("\n")).toStdString();
    const int total = rounds * crowd.processes;
    RecordProperty("clicks", total);
    RecordProperty("doubled", doubled);
    RecordProperty("failures", failures);
    std::printf("%d processes, %d clicks in %d rounds: %d cells doubled, %d rounds booked more than once, %d failed\n",
        crowd.processes, total, rounds, doubled, overbookedRounds, failures);
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        std::printf("  refused %s: %d\n", it.key().toUtf8().constData(), it.value());
}

INSTANTIATE_TEST_SUITE_P(Board, Race, ::testing::Values(Crowd {"two", 2, 600}, Crowd {"eight", 8, 800}),
    [](const ::testing::TestParamInfo<Crowd> &info) { return std::string(info.param.name); });

} // namespace
