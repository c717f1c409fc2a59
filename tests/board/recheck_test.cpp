// What another workstation changes between a booking's check and its commit: the rules that decided the
// booking on stored data are decided again under the commit's lock, for a single booking and for a series;
// a guest who is no longer stored is never booked.
#include "beforewriting.h"
#include "boardfixture.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

using namespace boardtest;
using framework::Answer;
using framework::Buttons;

namespace {

const Shown GuestGone {"Путевка будет просрочена.", Warn, Buttons::Ok};
const Shown InCell {"Здесь уже есть этот пациент!", Warn, Buttons::Ok};
const Shown NoSlot {"На это время нет процедуры!", Warn, Buttons::Ok};
const Shown Overlap {"Пересечение с другими процедурами!", Warn, Buttons::Ok};
const Shown VoucherQuestion {"Путевка будет просрочена. Все равно добавить?", Warn, Buttons::OkCancel};
const Shown SundayQuestion {"Воскресенье-выходной! Все равно добавить?", Warn, Buttons::OkCancel};
const Shown FreeQuota {"Исчерпано количество бесплатных процедур!", "", Buttons::Ok};
const Shown CapacityQuestion {"Исчерпан лимит пациентов. Все равно добавить?", Warn, Buttons::OkCancel};

// "Массаж" of "Петрова" at 09:00 and 09:30 for 30 minutes, taking two patients; "Ванна" of "Орлова" at 09:15.
// The guest's voucher covers March 2012, whose 1st is a Thursday.
class Recheck : public BoardTest
{
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 2);
        pair(exec, proc);
        slot(exec, proc, "09:00", 30, day(1, 1));
        slot(exec, proc, "09:30", 30, day(1, 1));
        otherExec = executor("Орлова Вера");
        otherProc = procedure("Ванна", 5);
        pair(otherExec, otherProc);
        slot(otherExec, otherProc, "09:15", 30, day(1, 1));
        pat = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
        prescribe(pat, proc);
    }
    // Statements for the sqlite3 shell, with the codes and days of the fixture put in.
    QString statements(QString text) const
    {
        for (int d = 1; d <= 31; ++d)
            text.replace(QStringLiteral("{%1}").arg(d), store::codec::slotText(day(d), "09:00").left(10));
        return text.replace("{pat}", QString::number(pat))
            .replace("{exec}", QString::number(exec))
            .replace("{proc}", QString::number(proc))
            .replace("{otherExec}", QString::number(otherExec))
            .replace("{otherProc}", QString::number(otherProc));
    }
    int mine() { return bookings("patcode = ?", {pat}); }
    void expectNothingPending(board::frmschedule *b)
    {
        EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
        EXPECT_FALSE(b->session().cursor("curmainx1").hasPendingChanges());
    }
    int exec = 0, proc = 0, otherExec = 0, otherProc = 0, pat = 0;
};

// What another program does, and what the board then says and keeps of the guest's bookings.
struct Change
{
    const char *name;
    bool series; // a series from Monday 5 March at 09:00, else a booking of that cell
    const char *sql;
    std::vector<Answer> answers;
    std::vector<Shown> expected;
    int stored; // the guest's bookings afterwards
};

void PrintTo(const Change &c, std::ostream *os)
{
    *os << c.name;
}

const char *const DeleteGuest = "DELETE FROM patients_procedures WHERE patcode = {pat}; "
                                "DELETE FROM patients WHERE code = {pat};";
const char *const BookSameCell = "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                                 "VALUES ('{5} 09:00:00', {proc}, {exec}, {pat}, 30, 0);";

const Change changes[] = {
    {"guestDeleted", false, DeleteGuest, {}, {GuestGone}, 0},
    {"seriesGuestDeleted", true, DeleteGuest, {}, {GuestGone}, 0},
    {"sameGuestBookedIntoTheCell", false, BookSameCell, {}, {InCell}, 1},
    {"seriesSameGuestBookedIntoItsThirdDay", true,
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
        "VALUES ('{7} 09:00:00', {proc}, {exec}, {pat}, 30, 0);",
        {}, {InCell}, 1},
    {"slotWithdrawnByANewVersion", false,
        "INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) "
        "VALUES ({exec}, {proc}, '09:30', 30, '{2}');",
        {}, {NoSlot}, 0},
    {"seriesSlotWithdrawnFromItsFourthDay", true,
        "INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) "
        "VALUES ({exec}, {proc}, '09:30', 30, '{8}');",
        {}, {NoSlot}, 0},
    {"otherBookingOfTheGuestOverlaps", false,
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
        "VALUES ('{5} 09:15:00', {otherProc}, {otherExec}, {pat}, 30, 0);",
        {}, {Overlap}, 1},
    {"seriesOtherBookingOfTheGuestOverlapsItsLastDay", true,
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
        "VALUES ('{31} 09:15:00', {otherProc}, {otherExec}, {pat}, 30, 0);",
        {}, {Overlap}, 1},
    {"voucherEndMovedBeforeTheBookingAgreed", false, "UPDATE patients SET endtime = '{3} 12:00:00' WHERE code = {pat};",
        {Answer::Ok}, {VoucherQuestion}, 1},
    {"voucherEndMovedBeforeTheBookingCancelled", false,
        "UPDATE patients SET endtime = '{3} 12:00:00' WHERE code = {pat};", {Answer::Cancel}, {VoucherQuestion}, 0},
    {"seriesVoucherEndMovedBeforeItsLastDays", true,
        "UPDATE patients SET endtime = '{20} 12:00:00' WHERE code = {pat};", {}, {GuestGone}, 0},
};

// The second value: whether the board has committed before (a booking made and removed on another cell), so
// that it knows `schedule` as of that commit and judges again only what changed since.
class ChangedBeforeTheCommit : public Recheck, public ::testing::WithParamInterface<std::tuple<Change, bool>>
{
};

TEST_P(ChangedBeforeTheCommit, IsJudgedAgainUnderTheCommitsLock)
{
    const auto &[c, committedBefore] = GetParam();
    support::OtherProgram other(path());
    board::frmschedule *b = open(pat, {1800, 600}); // every day of the month in sight
    b->scheduleTable();
    if (committedBefore) {
        click(b, 6, 2);
        click(b, 6, 2, Qt::RightButton);
        ASSERT_TRUE(shown().empty());
        ASSERT_EQ(mine(), 0);
    }
    // The other program changes the file once the rules have passed, as the board begins its commit.
    BeforeWriting moment(support::sessionSqlite(b->session()), [&] { ASSERT_TRUE(other.run(statements(c.sql))); });
    prompts.script(c.answers);
    click(b, 5, 1, Qt::LeftButton, c.series ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_TRUE(moment.ran()) << "the rules refused before the commit";
    EXPECT_EQ(shown(), c.expected);
    EXPECT_EQ(mine(), c.stored);
    expectNothingPending(b);
    EXPECT_TRUE(other.finish());
}

INSTANTIATE_TEST_SUITE_P(Board, ChangedBeforeTheCommit,
    ::testing::Combine(::testing::ValuesIn(changes), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Change, bool>> &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_afterACommit" : "");
    });

// With nothing changed meanwhile the same clicks book: what refuses above is the change.
TEST_F(Recheck, UnchangedTheSameClicksBook)
{
    board::frmschedule *b = open(pat, {1800, 600});
    click(b, 5, 1);
    click(b, 5, 2, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bookings("patcode = ? AND substr(dt, 12, 5) = '09:00'", {pat}), 1);
    EXPECT_EQ(bookings("patcode = ? AND substr(dt, 12, 5) = '09:30'", {pat}), 24) << "5 to 31 March but Sundays";
}

class GuestRemoved : public Recheck, public ::testing::WithParamInterface<bool>
{
};

// A board left open for a guest whom another program removed (voucher expiry, the patients form) refuses at
// the check: a single booking and a series alike.
TEST_P(GuestRemoved, BeforeTheClickIsRefusedAndNothingStored)
{
    board::frmschedule *b = open(pat, {1800, 600});
    support::OtherProgram other(path());
    ASSERT_TRUE(other.run(statements(DeleteGuest)));
    b->scheduleTable();
    BeforeWriting moment(support::sessionSqlite(b->session()), [] {});
    click(b, 5, 1, Qt::LeftButton, GetParam() ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_FALSE(moment.ran()) << "refused at the check, before any commit";
    EXPECT_EQ(shown(), (std::vector<Shown> {GuestGone}));
    EXPECT_EQ(bookings(), 0);
    expectNothingPending(b);
    EXPECT_EQ(count(b, 1, 5, 1), 0);
    EXPECT_TRUE(other.finish());
}

INSTANTIATE_TEST_SUITE_P(Board, GuestRemoved, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "series" : "single"); });

// What another workstation does while a message is on screen between the check and the commit: the Sunday
// question or the free-quota note of the check (both after the guest has been judged), or a question that
// the commit raised on what another program changed as it began (the capacity filled, the voucher's end
// moved before the booking), asked before the commit is tried again.
struct Meanwhile
{
    enum Message
    {
        Sunday,
        FreeQuotaNote,
        CapacityAtCommit,
        VoucherAtCommit,
    };
    const char *name;
    Message message;
    bool sameGuestOnAnotherBoard; // else another program deletes the guest
    std::vector<Shown> expected;
    int stored; // the guest's bookings afterwards
};

void PrintTo(const Meanwhile &m, std::ostream *os)
{
    *os << m.name;
}

class WhileAMessageIsShown : public Recheck, public ::testing::WithParamInterface<Meanwhile>
{
};

TEST_P(WhileAMessageIsShown, TheCommitRefusesWhatChangedMeanwhile)
{
    const Meanwhile &m = GetParam();
    const int d = m.message == Meanwhile::Sunday ? 11 : 5;
    const int neighbour = patient("Орлов Игорь");
    if (m.message == Meanwhile::FreeQuotaNote)
        run("UPDATE procedures SET nomoney = 0 WHERE code = ?", {proc});
    if (m.message == Meanwhile::CapacityAtCommit)
        book(day(d), "09:00", proc, exec, neighbour);
    support::OtherProgram other(path());
    board::frmschedule *b = open(pat, {1800, 600});
    board::frmschedule *theirs = m.sameGuestOnAnotherBoard ? open(pat, {1800, 600}) : nullptr;
    b->scheduleTable();
    std::optional<BeforeWriting> moment;
    if (m.message == Meanwhile::CapacityAtCommit || m.message == Meanwhile::VoucherAtCommit) {
        const QString change = m.message == Meanwhile::CapacityAtCommit
            ? QStringLiteral("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                             "VALUES ('{5} 09:00:00', {proc}, {exec}, %1, 30, 0);")
                  .arg(neighbour)
            : QStringLiteral("UPDATE patients SET endtime = '{3} 12:00:00' WHERE code = {pat};");
        moment.emplace(
            support::sessionSqlite(b->session()), [&, change] { ASSERT_TRUE(other.run(statements(change))); });
    }
    const QString message = m.message == Meanwhile::Sunday ? SundayQuestion.text
        : m.message == Meanwhile::FreeQuotaNote            ? FreeQuota.text
        : m.message == Meanwhile::CapacityAtCommit         ? CapacityQuestion.text
                                                           : VoucherQuestion.text;
    prompts.whenShown(message, [&] {
        if (theirs)
            click(theirs, d, 1); // its own messages are answered OK as well
        else
            ASSERT_TRUE(other.run(statements(DeleteGuest)));
    });
    click(b, d, 1);
    EXPECT_EQ(shown(), m.expected);
    EXPECT_EQ(mine(), m.stored);
    EXPECT_EQ(bookings("dt = ? AND patcode = ?", {store::codec::slotText(day(d), "09:00"), pat}), m.stored);
    expectNothingPending(b);
    EXPECT_TRUE(other.finish());
}

INSTANTIATE_TEST_SUITE_P(Board, WhileAMessageIsShown,
    ::testing::Values(
        Meanwhile {"sundayQuestionGuestDeleted", Meanwhile::Sunday, false, {SundayQuestion, GuestGone}, 0},
        Meanwhile {"freeQuotaNoteGuestDeleted", Meanwhile::FreeQuotaNote, false, {FreeQuota, GuestGone}, 0},
        Meanwhile {"commitsCapacityQuestionGuestDeleted", Meanwhile::CapacityAtCommit, false,
            {CapacityQuestion, GuestGone}, 0},
        Meanwhile {
            "commitsVoucherQuestionGuestDeleted", Meanwhile::VoucherAtCommit, false, {VoucherQuestion, GuestGone}, 0},
        // The other board's own check asks what this one was asked at its commit, and it agrees.
        Meanwhile {"commitsCapacityQuestionSameGuestBookedOnAnotherBoard", Meanwhile::CapacityAtCommit, true,
            {CapacityQuestion, CapacityQuestion, InCell}, 1},
        Meanwhile {"commitsVoucherQuestionSameGuestBookedOnAnotherBoard", Meanwhile::VoucherAtCommit, true,
            {VoucherQuestion, VoucherQuestion, InCell}, 1}),
    [](const ::testing::TestParamInfo<Meanwhile> &info) { return std::string(info.param.name); });

// The same guest booked on another board while the check's own question is on screen meets the overlap rule
// of that check, which comes after the question: one booking, told as the check tells it.
TEST_F(Recheck, SameGuestBookedOnAnotherBoardDuringTheSundayQuestionMeetsTheOverlapRule)
{
    board::frmschedule *b = open(pat, {1800, 600});
    board::frmschedule *theirs = open(pat, {1800, 600});
    prompts.whenShown(SundayQuestion.text, [&] { click(theirs, 11, 1); });
    click(b, 11, 1);
    EXPECT_EQ(shown(), (std::vector<Shown> {SundayQuestion, SundayQuestion, Overlap}));
    EXPECT_EQ(mine(), 1);
    expectNothingPending(b);
}

} // namespace
