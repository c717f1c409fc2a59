// Workstations in processes of their own (the tests' boardworker) on one database, a file or a server: eight
// of them book the last places of a slot at the same moment, and the slot is never booked beyond its capacity
// without the question; a workstation killed in the middle of booking a series leaves none of it stored; a
// booking of another workstation shows on this one's board at its next click.
#include "boardfixture.h"
#include "store/postgres/pgengine.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>

#include <cstdio>

using namespace boardtest;

namespace {

const QString CapacityQuestion = QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?");
const QString Failure = QStringLiteral("Неудача");
const QString FreeQuota = QStringLiteral("Исчерпано количество бесплатных процедур!");

// A boardworker and its lines.
class Worker
{
public:
    explicit Worker(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(BOARDWORKER), arguments);
    }
    ~Worker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Written out at once: a line left in QProcess's buffer would wait for this worker's next wait.
    void send(const QString &line)
    {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        m_process.waitForBytesWritten();
    }
    // The next line of its output; empty when none came in time.
    QString next(int timeoutMs = 60000)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(timeoutMs))
                return {};
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Waits for its end: the exit code, or -1 when a signal ended it.
    int end(int timeoutMs = 60000)
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(timeoutMs))
            return -2;
        return m_process.exitStatus() == QProcess::CrashExit ? -1 : m_process.exitCode();
    }
    QString rest() { return QString::fromUtf8(m_process.readAllStandardOutput() + m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// "Массаж" of "Петрова" takes three patients at 09:00, none of them free.
class Workers : public BoardTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    static constexpr int Capacity = 3;
    static constexpr int Processes = 8;

    Workers() : BoardTest(GetParam()) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", Capacity);
        // No free places: the rules note it once they have counted the slot, the moment every workstation waits.
        run("UPDATE procedures SET nomoney = 0 WHERE code = ?", {proc});
        pair(exec, proc);
        slot(exec, proc, "09:00", 30, day(1, 1));
        for (int i = 0; i < Processes; ++i) {
            clicking.append(patient(QStringLiteral("Пациент %1").arg(i + 1)));
            prescribe(clicking.last(), proc);
        }
        seriesGuest = patient(QStringLiteral("Сидорова Мария"));
        prescribe(seriesGuest, proc, 0, QStringLiteral("каждый день"));
        for (int i = 0; i < Capacity; ++i)
            others.append(patient(QStringLiteral("Сторонний %1").arg(i + 1)));
    }
    QStringList arguments(int pat, const QStringList &rest) const
    {
        return db.workstationArguments() << QString::number(pat) << rest;
    }
    int atNine(int d) { return bookings("dt = ?", {store::codec::slotText(day(d), "09:00")}); }

    int exec = 0, proc = 0;
    QList<int> clicking, others;
    int seriesGuest = 0;
};

TEST_P(Workers, EightBookingTheLastPlacesAtOnceNeverOverbookWithoutTheQuestion)
{
    std::vector<std::unique_ptr<Worker>> workers;
    for (int pat : std::as_const(clicking))
        workers.push_back(std::make_unique<Worker>(arguments(pat, {QStringLiteral("serve")})));
    for (auto &w : workers)
        ASSERT_EQ(w->next(), "ready") << w->rest().toStdString();

    int rounds = 0, asked = 0, failed = 0;
    QStringList wrong;
    for (int d = 1; d <= 31; ++d) {
        if (day(d).dayOfWeek() == Qt::Sunday)
            continue;
        SCOPED_TRACE(d);
        // One, two or three places left; every workstation clicks for its own patient, all at once.
        const int taken = rounds % Capacity;
        ++rounds;
        for (int i = 0; i < taken; ++i)
            book(day(d), "09:00", proc, exec, others.at(i));
        for (auto &w : workers)
            w->send(QStringLiteral("book %1 1").arg(d));
        // Every workstation has counted the places before any commits; then they all commit at once.
        for (auto &w : workers)
            ASSERT_EQ(w->next(), "checked") << w->rest().toStdString();
        for (auto &w : workers)
            w->send(QStringLiteral("commit"));
        int silent = 0, failedNow = 0;
        for (auto &w : workers) {
            const QStringList parts = w->next().split(QLatin1Char('|'));
            ASSERT_EQ(parts.first(), "done") << w->rest().toStdString();
            ASSERT_EQ(parts.value(1), FreeQuota);
            const QStringList texts = parts.mid(2);
            if (texts.isEmpty())
                ++silent;
            else if (texts == QStringList {CapacityQuestion})
                ++asked; // answered Cancel
            else if (texts == QStringList {Failure})
                ++failedNow;
            else
                wrong << texts.join(QLatin1String(" / "));
        }
        // Each workstation told nothing has booked; the others booked nothing.
        EXPECT_EQ(atNine(d), taken + silent);
        EXPECT_LE(atNine(d), Capacity) << "booked beyond the capacity without the question";
        // Every place is taken unless a commit failed (the database busy past the wait).
        if (failedNow == 0) {
            EXPECT_EQ(silent, Capacity - taken);
        }
        failed += failedNow;
    }
    for (auto &w : workers)
        EXPECT_EQ(w->end(), 0) << w->rest().toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 5).join(QLatin1String("\n")).toStdString();
    EXPECT_GT(asked, rounds * (Processes - Capacity)) << "the full slot was asked about";
    RecordProperty("failures", failed);
    std::printf("%d rounds: %d questions at a full slot, %d commits failed\n", rounds, asked, failed);
}

TEST_P(Workers, AWorkstationKilledWhileBookingASeriesLeavesNoneOfItStored)
{
    const int pat = seriesGuest;
    // A run without a kill: the statements the series sends, and which of them is its COMMIT.
    int statements = 0, commit = 0;
    {
        Worker counting(arguments(pat, {QStringLiteral("die"), QStringLiteral("0"), QStringLiteral("5"), "1"}));
        const QStringList said = counting.next().split(QLatin1Char(' '));
        ASSERT_EQ(said.value(0), "statements") << counting.rest().toStdString();
        statements = said.value(1).toInt();
        commit = said.value(3).toInt();
        EXPECT_EQ(counting.end(), 0);
        if (qEnvironmentVariableIsSet("BOARDWORKER_TRACE"))
            std::fprintf(stderr, "%s", counting.rest().toUtf8().constData());
    }
    const int series = bookings("patcode = ?", {pat});
    ASSERT_GT(series, 20) << "every working day from the 5th";
    ASSERT_GT(commit, 2);
    std::printf("the series sends %d statements, its COMMIT the %d-th\n", statements, commit);
    run("DELETE FROM schedule");

    ASSERT_EQ(statements, commit) << "nothing follows the COMMIT";
    for (int k = 1; k <= commit; ++k) {
        SCOPED_TRACE(k);
        Worker killed(arguments(pat, {QStringLiteral("die"), QString::number(k), QStringLiteral("5"), "1"}));
        EXPECT_EQ(killed.end(), -1) << "not killed at statement " << k << ": " << killed.rest().toStdString();
        // Killed before its COMMIT went out, at any statement of the series: nothing of it.
        EXPECT_EQ(bookings("patcode = ?", {pat}), 0);
        run("DELETE FROM schedule");
    }

    // The database goes on: another workstation books at once, whatever the killed ones held.
    board::frmschedule *b = open(clicking.at(1), {1800, 600});
    click(b, 5, 1);
    EXPECT_EQ(shown(), (std::vector<Shown> {{FreeQuota, "", framework::Buttons::Ok}}));
    EXPECT_EQ(bookings("patcode = ?", {clicking.at(1)}), 1);
}

// The other workstation is a process of its own: on a server this board hears of its commit only by the
// server's notification, and reads what changed from the change log; on the file it sees the file changed.
TEST_P(Workers, AnotherWorkstationsBookingShowsAtTheNextClick)
{
    board::frmschedule *mine = open(clicking.at(0), {1800, 600});
    store::Engine &engine = mine->session().engine();
    Worker theirs(arguments(clicking.at(1), {QStringLiteral("serve")}));
    ASSERT_EQ(theirs.next(), "ready") << theirs.rest().toStdString();
    const qint64 before = engine.foreignChanges();

    theirs.send(QStringLiteral("book 12 1"));
    ASSERT_EQ(theirs.next(), "checked");
    theirs.send(QStringLiteral("commit"));
    ASSERT_EQ(theirs.next(), QStringLiteral("done|") + FreeQuota);
    // Nothing else of this process writes meanwhile (even a read of the tests' SQL counts as a possible write).
    EXPECT_EQ(count(mine, 1, 12, 1), 0) << "until it looks again the board shows what it read";

    // The hint comes when it comes: waited for on the connection's socket, never on a timer.
    QDeadlineTimer deadline(20000);
    qint64 now = engine.foreignChanges();
    while (now == before && !deadline.hasExpired()) {
        auto *server = dynamic_cast<store::pg::PgEngine *>(&engine);
        if (!server)
            break;
        QSocketNotifier readable(server->connection().socket(), QSocketNotifier::Read);
        QSignalSpy spy(&readable, &QSocketNotifier::activated);
        spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        now = engine.foreignChanges();
    }
    EXPECT_NE(now, before) << "the other workstation's commit was heard";

    click(mine, 5, 1);
    EXPECT_EQ(shown(), (std::vector<Shown> {{FreeQuota, "", framework::Buttons::Ok}}));
    EXPECT_EQ(count(mine, 1, 5, 1), 1) << "the click's own booking";
    EXPECT_EQ(count(mine, 1, 12, 1), 1) << "the other workstation's booking";
    EXPECT_EQ(colour(mine, 1, 12, 1), board::CountModel::cellColour(1, Capacity));
    EXPECT_EQ(theirs.end(), 0) << theirs.rest().toStdString();
    EXPECT_EQ(atNine(12), 1);
}

INSTANTIATE_TEST_SUITE_P(Board, Workers, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
