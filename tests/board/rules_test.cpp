// The booking rules as one decision, without a database: every check of "add" and "ctrl_add" in its order,
// with its message, title and buttons, the overlap edges, the removals' check and unknown actions, the stored
// rows given as the board's one read gives them. Then the series' own days, and the read itself.
#include "board/bookingdecision.h"
#include "board/bookingface.h"
#include "board/bookinglist.h"
#include "boardfixture.h"

using namespace boardtest;
using framework::Answer;
using framework::Buttons;

namespace {

// Messages are compared as whole strings, so these must match the board's texts to the letter. The
// five ending in a question offer a choice; the others leave nothing to decide.
const QString SundayQ = QStringLiteral("Воскресенье-выходной! Все равно добавить?");
const QString LimitQ = QStringLiteral("Исчерпан лимит пациентов. Все равно добавить?");
const QString FrequencyQ = QStringLiteral("Нарушена частота процедур. Все равно добавить?");
const QString CountQ = QStringLiteral("Исчерпано количество процедур. Все равно добавить?");
const QString VoucherQ = QStringLiteral("Путевка будет просрочена. Все равно добавить?");
const QString FreeNote = QStringLiteral("Исчерпано количество бесплатных процедур!");
const QString NoSlot = QStringLiteral("На это время нет процедуры!");
const QString InCell = QStringLiteral("Здесь уже есть этот пациент!");
const QString Overlap = QStringLiteral("Пересечение с другими процедурами!");

// A refusal offers OK alone and stops the decision, so where a case expects one it is the last
// message.
Shown refusal(const QString &text)
{
    return {text, Warn, Buttons::Ok};
}
// The OK and Cancel pair is what marks a message as a question: the check test counts entries with
// these buttons to work out how many reads to expect.
Shown question(const QString &text)
{
    return {text, Warn, Buttons::OkCancel};
}

// The world of every case: executor 1 gives procedure 1 ("the procedure") at 09:00 for 30 minutes and at
// 09:30 for 30 minutes from 1 January 2012, and a second procedure 2 at the same times; executor 2 gives both
// too; patient 1 is booked, patients 2 and 3 are the others.
struct World
{
    // Patients that fit in one slot of the executor, whichever procedure they come for; 0 switches
    // the limit off, so two others at 09:00 raise no question.
    int peoples = 2;
    // Free bookings of the procedure in a day: -1 means no quota and no note, while 0 means that
    // even the first booking of a day is a paid one.
    int nomoney = -1;
    // Left empty, neither the frequency nor the count rule applies. A count of 0 likewise never
    // asks, which lets a case try the frequency alone.
    std::optional<std::pair<int, QString>> prescription; // proccount, frequency
    QDateTime voucherEnd = QDateTime(day(31, 12), QTime(23, 59));
    struct Existing
    {
        // Cases fill these by position, so the order of the fields matters: {day(5), "09:30", 1,
        // 2} is procedure 1 with executor 2, still for patient 1 and 30 minutes.
        QDate day;
        QString time;
        int proc = 1, exec = 1, pat = 1, length = 30;
    };
    std::vector<Existing> bookings;
};

struct Case
{
    // Becomes the name of the generated test, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    World world;
    QString action;
    QDate day;
    QString slot;
    int length;
    // Answers to the questions in the order asked. An empty list agrees to everything, since the
    // fixture accepts whatever goes beyond the script.
    std::vector<Answer> answers;
    // Every message in order, the agreed questions included; a missing, extra or swapped one fails
    // the case.
    std::vector<Shown> expected;
    // Whether the check lets the action go on: false after a refusal or a cancelled question.
    bool result;
};

// GoogleTest finds this by overload and prints the case's name in a failure rather than the bytes
// of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// The codes of the cell under test. They equal the defaults of an existing booking, so a booking
// given by day and time alone belongs to this patient, executor and procedure.
constexpr int Pat = 1, Exec = 1, Proc = 1;

// What the board's one read gives for an action of patient 1 with executor 1 and procedure 1 on the days from
// `first` to `last` at the slot time: the guest's bookings on any day, the executor's other guests' at that
// time on those days, and the procedure's day counts when it has a free quota.
clinic::BookingContext contextOf(const World &w, const QDate &first, const QDate &last, const QString &slot)
{
    clinic::BookingContext c;
    c.voucher = clinic::PatientVoucher {
        QStringLiteral("Пациент"), QDateTime(day(1, 1), QTime(0, 0)), w.voucherEnd, QStringLiteral("коммерческая")};
    // The procedure's own terms carry the neutral text that, given as a prescription's frequency,
    // sets no rule, so a frequency question in a case stems from its prescription.
    c.procedure = clinic::ProcedureTerms {QStringLiteral("неважно"), w.peoples, w.nomoney};
    // The world keeps the count first and the frequency second, and the terms take them the other
    // way round, hence the swap.
    if (w.prescription)
        c.prescription = clinic::PrescriptionTerms {w.prescription->second, w.prescription->first};
    // Only the pair being booked has slots here, both in force from 1 January 2012: a click at
    // 10:00, or on 31 December 2011, finds none. Bookings with other executors need no slot, as
    // each carries its own length for the overlap.
    c.timetable = {{1, Exec, Proc, day(1, 1), QStringLiteral("09:00"), 30},
        {2, Exec, Proc, day(1, 1), QStringLiteral("09:30"), 30}};
    for (const World::Existing &e : w.bookings) {
        const QDateTime dt = clinic::dateTimeAt(e.day, e.time);
        // Both ends of the day range count. For the 09:00 cell of 5 March, patient 2 with executor
        // 1 at 09:00 is kept, but at 09:30 or with executor 2 is left out, so such a row can reach
        // neither the capacity nor the overlap rule.
        const bool executorsAtTheSlot = e.exec == Exec && e.day >= first && e.day <= last && e.time == slot;
        if (e.pat == Pat || executorsAtTheSlot)
            c.bookings.append({dt, e.proc, e.exec, e.pat, e.length, false});
        // The quota counts the procedure over all executors, patients and times, so it can't be
        // taken from the filtered bookings. With patient 2 at 09:30 and patient 3 with executor 2
        // at 09:00, neither row is appended, yet the day counts 2 and a quota of two is used up.
        if (w.nomoney > -1 && e.proc == Proc && e.day >= first && e.day <= last)
            ++c.procedureDays[e.day];
    }
    return c;
}

// The check as the board makes it, the user answering from the script.
class Checking : public ::testing::TestWithParam<Case>
{
protected:
    // Without this a case would have to script an OK for each question it expects; now only a
    // Cancel, and the answers before it, need writing down.
    Checking() { prompts.acceptBeyondScript(); }
    std::vector<Shown> shown() const
    {
        // Reduces the prompter's record to text, title and buttons, in the order shown, so that
        // one comparison with the expected list covers content, number and order.
        std::vector<Shown> out;
        for (const support::Message &m : prompts.messages())
            out.push_back({m.text, m.title, m.buttons});
        return out;
    }
    support::ScriptedPrompter prompts;
};

TEST_P(Checking, AsksAndRefusesInOrder)
{
    const Case &c = GetParam();
    const board::Action action = board::actionNamed(c.action);
    // A series is read up to the board's last day, 31 March; any other action needs its own day
    // only.
    const QDate last = action == board::Action::SeriesDay ? day(31) : c.day;
    const clinic::BookingContext context = contextOf(c.world, c.day, last, c.slot);
    const board::CellAction cell {action, Pat, Exec, Proc, c.day, c.slot, c.length};
    // The answers have to be in place before the check runs, because it asks its questions while
    // it is deciding.
    prompts.script(c.answers);
    int reads = 0;
    // The callback stands for reading the stored rows afresh. It hands back the same rows, so the
    // verdict can't change between questions and only the number of reads is measured.
    const std::optional<board::Checked> checked = board::check(cell, context, [&] {
        ++reads;
        return context;
    });
    EXPECT_EQ(checked.has_value(), c.result);
    EXPECT_EQ(shown(), c.expected);
    // The note on the free quota has an OK button alone, so it is no question and brings no read.
    const int questions = int(std::count_if(
        c.expected.begin(), c.expected.end(), [](const Shown &s) { return s.buttons == Buttons::OkCancel; }));
    // A cancelled question ends the check with no further read. With breaks on two days and the
    // second one cancelled, two questions give one read; all five agreed in the longest case give
    // five. The test for an empty list comes first because back() needs an element.
    const bool cancelled = !c.result && !c.expected.empty() && c.expected.back().buttons == Buttons::OkCancel;
    EXPECT_EQ(reads, questions - (cancelled ? 1 : 0)) << "the stored rows read again after every question agreed";
    if (!checked)
        return;
    if (action == board::Action::Add) {
        // The row the commit writes: at the slot time, the length of the version in force, paid when the day's
        // free bookings are used up.
        ASSERT_EQ(checked->decision.rows.size(), 1);
        // The expected 30 minutes are those of the timetable's 09:00 slot.
        const board::Booking &row = checked->decision.rows.first();
        EXPECT_EQ(row.dt, clinic::dateTimeAt(c.day, c.slot));
        EXPECT_EQ(std::tuple(row.proccode, row.execcode, row.patcode, row.length), std::tuple(Proc, Exec, Pat, 30));
        // The count of matching messages turns into a flag: the note is expected either once or
        // not at all, and the row must be marked as paid to match.
        const bool freeNote
            = std::count(c.expected.begin(), c.expected.end(), Shown {FreeNote, QString(), Buttons::Ok});
        EXPECT_EQ(row.money, freeNote) << "paid exactly when the free quota's note was shown";
        // Decided again as the commit does, on the same rows and with the answers given: it books the same.
        const board::Decision again = board::decide(cell, context, checked->agreed, board::Moment::Commit);
        // The agreed answers stand in for the user here: even the case with five questions has to
        // come out as a booking without asking again.
        EXPECT_EQ(again.kind, board::Decision::Book);
        EXPECT_FALSE(again.freeQuotaNote) << "the commit shows nothing";
        ASSERT_EQ(again.rows.size(), 1);
        // The commit shows no note but must still charge: whether the row is paid follows from the
        // day's count, not from the note having been shown.
        EXPECT_EQ(again.rows.first().money, row.money);
    } else {
        // For a series the check judges the clicked day without handing over rows; removals and
        // unknown actions have none to write either.
        EXPECT_TRUE(checked->decision.rows.isEmpty());
    }
}

// 1 March 2012 is a Thursday; 4 March a Sunday.
const World plain;
// Starts from the default world, so a case states only what differs. With no prescription given,
// the bookings are judged without frequency or count.
World with(std::vector<World::Existing> b, std::optional<std::pair<int, QString>> rx = std::nullopt)
{
    World w;
    w.bookings = std::move(b);
    w.prescription = std::move(rx);
    return w;
}
// The limit is a required argument here since the default of 2 would let a single other guest pass
// unnoticed.
World capacity(int peoples, std::vector<World::Existing> b)
{
    World w = with(std::move(b));
    w.peoples = peoples;
    return w;
}
// Pass 0 with no bookings to have the note on the very first booking of the day.
World quota(int nomoney, std::vector<World::Existing> b)
{
    World w = with(std::move(b));
    w.nomoney = nomoney;
    return w;
}
// The end is compared with the start of the booking, to the second: 08:59:59 asks for a booking at
// 09:00, while 09:00 exactly passes.
World voucher(const QDateTime &end)
{
    World w;
    w.voucherEnd = end;
    return w;
}
// These constants and the helpers' worlds are built in the order they are written, so they must
// stay above the table that copies them.
const std::pair<int, QString> everyDay {0, "каждый день"};
// Spaces and capitals are there on purpose: the case from Thursday to Friday still asks, so the
// frequency has to be recognised regardless of them.
const std::pair<int, QString> everyOther {0, " Через День "};

// The frequency cases rest on Sunday not being a working day: under "каждый день" Saturday to
// Monday passes but Friday to Monday asks, and under "через день" Friday to Monday and Saturday to
// Tuesday both pass. A booking before all others is compared with the first of them, so the 6th
// passes against the 7th and asks against the 8th. Each break asks for itself: bookings on the 1st
// and 9th with a new one on the 20th give two questions.
const Case cases[] = {
    // "add"
    {"add_all_pass", plain, "add", day(5), "09:00", 30, {}, {}, true},
    {"add_slot_not_in_timetable", plain, "add", day(5), "10:00", 30, {}, {refusal(NoSlot)}, false},
    {"add_version_not_yet_begun", plain, "add", day(31, 12).addYears(-1), "09:00", 30, {}, {refusal(NoSlot)}, false},
    {"add_patient_already_in_cell", with({{day(5), "09:00"}}), "add", day(5), "09:00", 30, {}, {refusal(InCell)},
        false},
    {"add_sunday_ok_goes_on", plain, "add", day(4), "09:00", 30, {}, {question(SundayQ)}, true},
    {"add_sunday_cancel", plain, "add", day(4), "09:00", 30, {Answer::Cancel}, {question(SundayQ)}, false},
    {"add_capacity_zero_never_asks", capacity(0, {{day(5), "09:00", 1, 1, 2}, {day(5), "09:00", 1, 1, 3}}), "add",
        day(5), "09:00", 30, {}, {}, true},
    {"add_capacity_counts_other_procedures", capacity(2, {{day(5), "09:00", 2, 1, 2}, {day(5), "09:00", 1, 1, 3}}),
        "add", day(5), "09:00", 30, {}, {question(LimitQ)}, true},
    {"add_capacity_other_executor_not_counted", capacity(1, {{day(5), "09:00", 1, 2, 2}}), "add", day(5), "09:00", 30,
        {}, {}, true},
    {"add_capacity_cancel", capacity(1, {{day(5), "09:00", 1, 1, 2}}), "add", day(5), "09:00", 30, {Answer::Cancel},
        {question(LimitQ)}, false},
    {"add_every_day_friday_then_monday_asks", with({{day(2), "09:00"}}, everyDay), "add", day(5), "09:00", 30, {},
        {question(FrequencyQ)}, true},
    {"add_every_day_saturday_then_monday_passes", with({{day(3), "09:00"}}, everyDay), "add", day(5), "09:00", 30, {},
        {}, true},
    {"add_every_day_same_day_breaks", with({{day(5), "09:30", 1, 2}}, everyDay), "add", day(5), "09:00", 30, {},
        {question(FrequencyQ)}, true},
    {"add_other_day_thursday_then_saturday", with({{day(1), "09:00"}}, everyOther), "add", day(3), "09:00", 30, {}, {},
        true},
    {"add_other_day_friday_then_monday", with({{day(2), "09:00"}}, everyOther), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_other_day_saturday_then_tuesday", with({{day(3), "09:00"}}, everyOther), "add", day(6), "09:00", 30, {}, {},
        true},
    {"add_other_day_thursday_then_friday_asks", with({{day(1), "09:00"}}, everyOther), "add", day(2), "09:00", 30, {},
        {question(FrequencyQ)}, true},
    {"add_earlier_than_all_compared_with_first", with({{day(7), "09:00"}}, everyDay), "add", day(6), "09:00", 30, {},
        {}, true},
    {"add_earlier_than_all_breaking", with({{day(8), "09:00"}}, everyDay), "add", day(6), "09:00", 30, {},
        {question(FrequencyQ)}, true},
    {"add_neutral_frequency_no_rule", with({{day(1), "09:00"}}, std::pair<int, QString> {0, "неважно"}), "add", day(9),
        "09:00", 30, {}, {}, true},
    {"add_two_breaks_ask_twice", with({{day(1), "09:00"}, {day(9), "09:00"}}, everyDay), "add", day(20), "09:00", 30,
        {}, {question(FrequencyQ), question(FrequencyQ)}, true},
    {"add_cancel_on_second_break", with({{day(1), "09:00"}, {day(9), "09:00"}}, everyDay), "add", day(20), "09:00", 30,
        {Answer::Ok, Answer::Cancel}, {question(FrequencyQ), question(FrequencyQ)}, false},
    {"add_count_reached_asks", with({{day(1), "09:00"}, {day(2), "09:00", 1, 2}}, std::pair<int, QString> {2, ""}),
        "add", day(5), "09:00", 30, {}, {question(CountQ)}, true},
    {"add_count_below_passes", with({{day(1), "09:00"}}, std::pair<int, QString> {2, ""}), "add", day(5), "09:00", 30,
        {}, {}, true},
    {"add_count_zero_never_asks", with({{day(1), "09:00"}, {day(2), "09:00"}}, std::pair<int, QString> {0, ""}), "add",
        day(5), "09:00", 30, {}, {}, true},
    {"add_voucher_end_passed_asks", voucher(QDateTime(day(5), QTime(8, 59, 59))), "add", day(5), "09:00", 30, {},
        {question(VoucherQ)}, true},
    {"add_voucher_end_equal_start_passes", voucher(QDateTime(day(5), QTime(9, 0))), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_voucher_cancel", voucher(QDateTime(day(1), QTime(0, 0))), "add", day(5), "09:00", 30, {Answer::Cancel},
        {question(VoucherQ)}, false},
    {"add_free_quota_minus_one_no_note", quota(-1, {{day(5), "09:30", 1, 1, 2}}), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_free_quota_zero_note_always", quota(0, {}), "add", day(5), "09:00", 30, {},
        {{FreeNote, QString(), Buttons::Ok}}, true},
    {"add_free_quota_two_of_two_used", quota(2, {{day(5), "09:30", 1, 1, 2}, {day(5), "09:00", 1, 2, 3}}), "add",
        day(5), "09:00", 30, {}, {{FreeNote, QString(), Buttons::Ok}}, true},
    {"add_free_quota_one_of_two_used", quota(2, {{day(5), "09:30", 1, 1, 2}}), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_overlap_start_inside_other_procedure", with({{day(5), "08:45", 2, 2, 1, 30}}), "add", day(5), "09:00", 30, {},
        {refusal(Overlap)}, false},
    {"add_overlap_end_inside", with({{day(5), "09:20", 2, 2, 1, 30}}), "add", day(5), "09:00", 30, {},
        {refusal(Overlap)}, false},
    {"add_overlap_other_inside_proposed", with({{day(5), "09:10", 2, 2, 1, 5}}), "add", day(5), "09:00", 30, {},
        {refusal(Overlap)}, false},
    {"add_overlap_shorter_other_at_the_same_start", with({{day(5), "09:00", 2, 2, 1, 5}}), "add", day(5), "09:00", 30,
        {}, {refusal(Overlap)}, false},
    {"add_other_ends_when_proposed_starts", with({{day(5), "08:30", 2, 2, 1, 30}}), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_proposed_ends_when_other_starts", with({{day(5), "09:30", 2, 2, 1, 30}}), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_overlap_other_patient_ignored", with({{day(5), "09:00", 2, 2, 2, 30}}), "add", day(5), "09:00", 30, {}, {},
        true},
    {"add_every_question_in_order",
        [] {
            // One world that trips each rule that asks: the 4th is a Sunday, patient 2 fills the
            // capacity of 1, the patient's own booking on the 1st breaks the daily frequency and
            // reaches the count of 1, and the voucher ends on the 2nd. That own booking lies on
            // another day, so no refusal cuts the sequence short.
            World w = with({{day(4), "09:00", 2, 1, 2}, {day(1), "09:00"}}, std::pair<int, QString> {1, "каждый день"});
            w.peoples = 1;
            // No free bookings at all, so the note closes the sequence after the last question is
            // agreed.
            w.nomoney = 0;
            w.voucherEnd = QDateTime(day(2), QTime(0, 0));
            return w;
        }(),
        "add", day(4), "09:00", 30, {},
        {question(SundayQ), question(LimitQ), question(FrequencyQ), question(CountQ), question(VoucherQ),
            {FreeNote, QString(), Buttons::Ok}},
        true},
    // "ctrl_add"
    {"series_all_pass", plain, "ctrl_add", day(5), "09:00", 30, {}, {}, true},
    {"series_sunday_refused_first", with({{day(4), "09:00"}}), "ctrl_add", day(4), "10:00", 30, {},
        {refusal(QStringLiteral("Воскресенье-выходной!"))}, false},
    {"series_slot_missing", plain, "ctrl_add", day(5), "10:00", 30, {}, {refusal(NoSlot)}, false},
    {"series_in_cell", with({{day(5), "09:00"}}), "ctrl_add", day(5), "09:00", 30, {}, {refusal(InCell)}, false},
    {"series_capacity_refused", capacity(1, {{day(5), "09:00", 2, 1, 2}}), "ctrl_add", day(5), "09:00", 30, {},
        {refusal(QStringLiteral("Исчерпан лимит пациентов."))}, false},
    {"series_frequency_refused_at_first_break", with({{day(1), "09:00"}, {day(9), "09:00"}}, everyDay), "ctrl_add",
        day(20), "09:00", 30, {}, {refusal(QStringLiteral("Нарушена частота процедур."))}, false},
    {"series_overlap", with({{day(5), "09:15", 2, 2, 1, 30}}), "ctrl_add", day(5), "09:00", 30, {}, {refusal(Overlap)},
        false},
    {"series_overlap_shorter_other_at_the_same_start", with({{day(5), "09:00", 2, 2, 1, 5}}), "ctrl_add", day(5),
        "09:00", 30, {}, {refusal(Overlap)}, false},
    {"series_no_count_voucher_or_quota_checks",
        [] {
            // The same state would make "add" ask about the count and the voucher and show the
            // quota's note; the series has to pass over all three in silence. The empty frequency
            // keeps that rule out of the way.
            World w = with({{day(1), "09:00"}}, std::pair<int, QString> {1, ""});
            w.nomoney = 0;
            w.voucherEnd = QDateTime(day(2), QTime(0, 0));
            return w;
        }(),
        "ctrl_add", day(5), "09:00", 30, {}, {}, true},
    {"series_back_to_back_no_overlap", with({{day(5), "08:30", 2, 2, 1, 30}, {day(5), "09:30", 2, 2, 1, 30}}),
        "ctrl_add", day(5), "09:00", 30, {}, {}, true},
    // removals and others
    {"del_not_in_cell", with({{day(5), "09:30"}}), "del", day(5), "09:00", 30, {},
        {refusal(QStringLiteral("Здесь нет этого пациента!"))}, false},
    {"del_in_cell", with({{day(5), "09:00"}}), "del", day(5), "09:00", 30, {}, {}, true},
    {"ctrl_del_not_in_cell", with({{day(5), "09:00", 1, 2}}), "ctrl_del", day(5), "09:00", 30, {},
        {refusal(QStringLiteral("Здесь нет этого пациента!"))}, false},
    {"ctrl_del_in_cell", with({{day(5), "09:00"}}), "ctrl_del", day(5), "09:00", 30, {}, {}, true},
    {"other_action_true_silently", with({{day(5), "09:00"}}), "remove", day(4), "10:00", 30, {}, {}, true},
};

// The generator turns each case's name into the test's name, so a single rule can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Rules, Checking, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Derived for the prompter and the list of shown messages alone. Its tests are plain ones without
// a parameter, so GetParam() must not be called in them.
class SeriesDays : public Checking
{
};

// A series' own days join the stored rows as it goes: the day already taken by the series, a frequency broken
// against it, and another patient's check against the capacity of 1.
TEST_F(SeriesDays, AreJudgedWithTheSeriesOwnEarlierDays)
{
    World w;
    w.peoples = 1;
    w.prescription = std::pair<int, QString> {0, "каждый день"};
    // No booking is stored, so whatever is refused below comes from the rows added to the list as
    // the series goes.
    const clinic::BookingContext context = contextOf(w, day(5), day(31), "09:00");
    // The decision takes its bookings from this list, while the context keeps supplying the
    // timetable, terms and voucher unchanged.
    board::BookingList copy(context.bookings);
    // Holds the list by reference, so a day added between two calls counts in the next.
    const auto verdict = [&](int pat, int d) {
        const board::Decision decided
            = board::decide({board::Action::SeriesDay, pat, Exec, Proc, day(d), "09:00", 30}, context, copy);
        // Deciding shows nothing by itself; the refusal is passed on here so that the prompter
        // records it for the comparison at the end.
        if (decided.kind == board::Decision::Refuse)
            board::showRefusal(decided.text);
        return decided.kind == board::Decision::Book;
    };
    ASSERT_TRUE(verdict(Pat, 5));
    // Done by hand, as the verdict does not add the day it has approved.
    copy.add({QDateTime(day(5), QTime(9, 0)), Proc, Exec, Pat, 30, false});
    EXPECT_FALSE(verdict(Pat, 5));
    // From Monday the 5th to Wednesday the 7th skips a day. The 6th then passes, and since it is
    // not added either, each verdict is measured against the 5th alone.
    EXPECT_FALSE(verdict(Pat, 7));
    EXPECT_TRUE(verdict(Pat, 6));
    // Patient 2 has no bookings, so neither the cell nor the frequency stands in the way: the row
    // of patient 1 has filled the only place.
    EXPECT_FALSE(verdict(2, 5));
    // Three refusals for five calls, in call order: the two days that passed must leave no
    // message.
    const std::vector<Shown> expected {refusal(InCell), refusal(QStringLiteral("Нарушена частота процедур.")),
        refusal(QStringLiteral("Исчерпан лимит пациентов."))};
    EXPECT_EQ(shown(), expected);
}

// A series keeps to its slot time: the board's read holds the executor's bookings at that time only, and judges
// every day as a read of all the executor's bookings does.
TEST_F(BoardTest, AReadOfOneSlotTimeJudgesASeriesAsTheWholeOfTheExecutorsBookings)
{
    const int exec = executor("Исполнитель");
    // With room for one patient, a single booking by the other guest is enough to fill a day.
    const int proc = procedure("Процедура", 1);
    const int later = procedure("Другая", 1);
    slot(exec, proc, "09:00", 30, day(1, 1));
    slot(exec, later, "09:30", 30, day(1, 1));
    const int pat = patient("Пациент");
    const int other = patient("Другой");
    prescribe(pat, proc);
    book(day(6), "09:00", proc, exec, other); // full on the 6th
    book(day(7), "09:30", later, exec, other); // another time: never read by a series at 09:00
    book(day(8), "09:30", later, exec, pat); // the patient's own: the overlap on the 8th
    store::DataSession session(*db);
    const clinic::ClinicData data(session);
    const clinic::BookingContext atNine = data.bookingContext(pat, exec, proc, day(5), day(31), "09:00");
    // Copying the first read and replacing its bookings alone leaves timetable, voucher and terms
    // identical, so a differing verdict can come only from the rows.
    clinic::BookingContext whole = atNine;
    whole.bookings = data.seriesBookings(pat, exec, day(5), day(31));
    EXPECT_EQ(whole.bookings.size(), 3);
    // The booking of the 7th is the one missing: it is another guest's at 09:30. The patient's own
    // at 09:30 on the 8th stays, since the overlap rule needs the guest's bookings at any time.
    EXPECT_EQ(atNine.bookings.size(), 2);
    // Monday to Friday, so the refusal of Sundays plays no part.
    for (int d = 5; d <= 9; ++d) {
        std::vector<bool> verdicts;
        // The list needs elements of one type: as_const makes the first pointer a pointer to const
        // like the second.
        for (const clinic::BookingContext *context : {&std::as_const(whole), &atNine}) {
            // The 60 minutes matter: the proposal then runs to 10:00 and meets the patient's 09:30
            // booking on the 8th, whereas 30 minutes would end just as that one starts and would
            // not overlap.
            const board::CellAction a {board::Action::SeriesDay, pat, exec, proc, day(d), "09:00", 60};
            verdicts.push_back(board::decide(a, *context).kind == board::Decision::Book);
        }
        // Index 0 is the read of all the executor's bookings, index 1 that of the slot time alone.
        EXPECT_EQ(verdicts.at(0), verdicts.at(1)) << "day " << d;
        // Pins the verdicts themselves, as two reads that were wrong in the same way would still
        // agree: the 6th is full, the 8th overlaps, and the 7th stays free because its booking is
        // at another time.
        EXPECT_EQ(verdicts.at(1), d == 5 || d == 7 || d == 9) << "day " << d;
    }
}

} // namespace
