// The board's clicks end to end, as a person makes them: the click on the cell, each question and refusal told
// by the scripted prompts, and the guest's bookings stored afterwards with their lengths and paid flags, the
// cell's count following them.
#include "boardfixture.h"

using namespace boardtest;
using framework::Answer;
using framework::Buttons;

namespace {

Shown refusal(const char *text)
{
    return {QString::fromUtf8(text), Warn, Buttons::Ok};
}
Shown question(const char *text)
{
    return {QString::fromUtf8(text), Warn, Buttons::OkCancel};
}
const Shown FreeNote {QStringLiteral("Исчерпано количество бесплатных процедур!"), QString(), Buttons::Ok};

// "Петрова Анна" gives "Массаж" at 09:00 (row 1) and 09:30 (row 2) for 30 minutes; "Орлова Вера" gives "Ванна"
// at 09:15. The guest "Сидорова Мария" is prescribed "Массаж"; "Орлов Игорь" is another guest. Every day of
// March 2012 is in sight, column d showing the d-th (the 1st a Thursday, the 4th a Sunday).
struct Existing
{
    int day;
    const char *time;
    bool guest = true; // else "Орлов Игорь"
    bool bath = false; // "Ванна" of "Орлова Вера", else "Массаж" of "Петрова Анна"
};

struct Click
{
    const char *name;
    int peoples = 2;
    int nomoney = -1;
    int proccount = 0;
    const char *frequency = "неважно";
    int voucherEndDay = 31; // at 23:59, or at 08:00 when negative (of the day given)
    std::vector<Existing> existing = {};
    int column = 5;
    int row = 1;
    Qt::MouseButton button = Qt::LeftButton;
    bool ctrl = false;
    std::vector<Answer> answers = {};
    std::vector<Shown> expected = {};
    QStringList stored = {}; // the guest's bookings of "Массаж" afterwards: "dd HH:mm minutes free|paid"
};

// Each case on every engine: the board's rows on a server are the same rows.
class BoardClicks : public BoardTest, public ::testing::WithParamInterface<support::OnEngine<Click>>
{
protected:
    BoardClicks() : BoardTest(GetParam().engine) { }
};

TEST_P(BoardClicks, AskRefuseAndStoreAsTheRulesSay)
{
    const Click &c = GetParam().value;
    const int exec = executor("Петрова Анна");
    const int proc = procedure("Массаж", c.peoples, c.nomoney);
    pair(exec, proc);
    slot(exec, proc, "09:00", 30, day(1, 1));
    slot(exec, proc, "09:30", 30, day(1, 1));
    const int otherExec = executor("Орлова Вера");
    const int bath = procedure("Ванна", 5);
    pair(otherExec, bath);
    slot(otherExec, bath, "09:15", 30, day(1, 1));
    const QDateTime end = c.voucherEndDay > 0 ? QDateTime(day(c.voucherEndDay), QTime(23, 59))
                                              : QDateTime(day(-c.voucherEndDay), QTime(8, 0));
    const int pat = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), end);
    const int neighbour = patient("Орлов Игорь");
    prescribe(pat, proc, c.proccount, QString::fromUtf8(c.frequency));
    for (const Existing &e : c.existing)
        book(day(e.day), e.time, e.bath ? bath : proc, e.bath ? otherExec : exec, e.guest ? pat : neighbour);

    board::frmschedule *b = open(pat, {1800, 600});
    ASSERT_EQ(b->pageCount(), 1);
    prompts.script(c.answers);
    click(b, c.column, c.row, c.button, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_EQ(shown(), c.expected);

    QStringList stored;
    auto q = run("SELECT dt, length, money FROM schedule WHERE patcode = ? AND proccode = ? ORDER BY dt", {pat, proc});
    while (q.next())
        stored << q.value(0).toString().mid(8, 8) + QLatin1Char(' ') + q.value(1).toString()
                + (q.value(2).toInt() ? " paid" : " free");
    EXPECT_EQ(stored, c.stored);
    EXPECT_FALSE(b->scheduleTable().hasPendingChanges());
    // Each cell of the clicked row shows what is stored there.
    const QString time = c.row == 1 ? QStringLiteral("09:00") : QStringLiteral("09:30");
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(count(b, 1, d, c.row),
            bookings("execcode = ? AND proccode = ? AND dt = ?", {exec, proc, store::codec::slotText(day(d), time)}))
            << "day " << d;
}

const std::vector<Click> clicks = {
    {.name = "bookFree", .stored = {"05 09:00 30 free"}},
    {.name = "bookPaidOnceTheFreeQuotaIsUsed",
        .nomoney = 1,
        .existing = {{5, "09:30", false}},
        .expected = {FreeNote},
        .stored = {"05 09:00 30 paid"}},
    {.name = "sundayCancelled",
        .column = 4,
        .answers = {Answer::Cancel},
        .expected = {question("Воскресенье-выходной! Все равно добавить?")}},
    {.name = "sundayAgreed",
        .column = 4,
        .expected = {question("Воскресенье-выходной! Все равно добавить?")},
        .stored = {"04 09:00 30 free"}},
    {.name = "beyondCapacityAgreed",
        .peoples = 1,
        .existing = {{5, "09:00", false}},
        .expected = {question("Исчерпан лимит пациентов. Все равно добавить?")},
        .stored = {"05 09:00 30 free"}},
    {.name = "alreadyInTheCell",
        .existing = {{5, "09:00"}},
        .expected = {refusal("Здесь уже есть этот пациент!")},
        .stored = {"05 09:00 30 free"}},
    {.name = "overlapsTheGuestsBath",
        .existing = {{5, "09:15", true, true}},
        .expected = {refusal("Пересечение с другими процедурами!")}},
    {.name = "pastTheVoucherCancelled",
        .voucherEndDay = -5,
        .answers = {Answer::Cancel},
        .expected = {question("Путевка будет просрочена. Все равно добавить?")}},
    {.name = "twoBreaksOfTheFrequencyAgreed",
        .frequency = "каждый день",
        .existing = {{1, "09:00"}, {9, "09:00"}},
        .column = 20,
        .expected = {question("Нарушена частота процедур. Все равно добавить?"),
            question("Нарушена частота процедур. Все равно добавить?")},
        .stored = {"01 09:00 30 free", "09 09:00 30 free", "20 09:00 30 free"}},
    {.name = "countReachedAgreed",
        .proccount = 1,
        .existing = {{2, "09:00"}},
        .expected = {question("Исчерпано количество процедур. Все равно добавить?")},
        .stored = {"02 09:00 30 free", "05 09:00 30 free"}},
    {.name = "seriesEveryDayFromFridayUpToTheCount",
        .proccount = 3,
        .frequency = "каждый день",
        .column = 2,
        .ctrl = true,
        .stored = {"02 09:00 30 free", "03 09:00 30 free", "05 09:00 30 free"}},
    {.name = "seriesPaidOnTheDaysWhoseQuotaIsUsedWithoutANote",
        .nomoney = 1,
        .proccount = 2,
        .frequency = "каждый день",
        .existing = {{3, "09:30", false}},
        .column = 2,
        .ctrl = true,
        .stored = {"02 09:00 30 free", "03 09:00 30 paid"}},
    {.name = "seriesRefusedOnItsFourthDayBooksNothing",
        .peoples = 1,
        .frequency = "каждый день",
        .existing = {{5, "09:00", false}},
        .column = 1,
        .ctrl = true,
        .expected = {refusal("Исчерпан лимит пациентов.")}},
    {.name = "seriesFromASunday", .column = 4, .ctrl = true, .expected = {refusal("Воскресенье-выходной!")}},
    {.name = "seriesPastTheVoucherBooksNothingAndSaysNothing", .voucherEndDay = -5, .column = 5, .ctrl = true},
    {.name = "removalNotInTheCell",
        .existing = {{5, "09:30"}},
        .button = Qt::RightButton,
        .expected = {refusal("Здесь нет этого пациента!")},
        .stored = {"05 09:30 30 free"}},
    {.name = "removal",
        .existing = {{5, "09:00"}, {6, "09:00"}},
        .button = Qt::RightButton,
        .stored = {"06 09:00 30 free"}},
    {.name = "seriesRemovalAtTheSlotTime",
        .existing = {{5, "09:00"}, {6, "09:00"}, {7, "09:00"}, {5, "09:30"}},
        .button = Qt::RightButton,
        .ctrl = true,
        .stored = {"05 09:30 30 free"}},
};

INSTANTIATE_TEST_SUITE_P(
    Board, BoardClicks, ::testing::ValuesIn(support::onEngines(clicks)), support::namedOnEngine<Click>());

} // namespace
