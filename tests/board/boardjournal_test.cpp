// The board's clicks in the journal of changes: a booking, a series and a removal each leave one entry per row,
// naming the row's patient, procedure, executor and time before or after, and who did it.
#include "boardfixture.h"
#include "store/changejournal.h"
#include "store/codec.h"
#include "store/workstation.h"

using store::ChangeJournal;
using store::JournalAction;
using store::JournalEntry;

namespace boardtest {
namespace {

// The stored value of a field of an entry: after an insert, before a deletion.
QVariant valueIn(const JournalEntry &e, const QString &field)
{
    for (const store::JournalField &f : e.fields) {
        if (f.field == field)
            return e.action == JournalAction::Delete ? f.before : f.after;
    }
    return QStringLiteral("<no field %1>").arg(field);
}

struct ClickCase
{
    const char *name;
    int column;
    Qt::MouseButton button;
    Qt::KeyboardModifiers keys;
    bool bookedBefore; // the patient's booking on the clicked day is stored first
    JournalAction action;
    std::vector<int> days; // the days of March the entries name, in the order they were written
};

class BoardJournal : public BoardTest, public ::testing::WithParamInterface<support::OnEngine<ClickCase>>
{
protected:
    BoardJournal() : BoardTest(GetParam().engine) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        exec = executor("Петрова Анна");
        proc = procedure("Массаж", 2);
        pair(exec, proc);
        slot(exec, proc, "09:00", 30, day(1, 1));
        pat = patient("Сидорова Мария", QDateTime(day(1), QTime(0, 0)), QDateTime(day(31), QTime(23, 59)));
    }

    QVector<JournalEntry> scheduleEntries() { return ChangeJournal::entries(db->engine(), "schedule"); }

    int exec = 0, proc = 0, pat = 0;
};

TEST_P(BoardJournal, EveryRowTheClickWroteHasItsEntry)
{
    const ClickCase &c = GetParam().value;
    qint64 booked = 0;
    if (c.bookedBefore) {
        book(day(c.column), "09:00", proc, exec, pat);
        booked = scalar("SELECT rowid FROM schedule WHERE patcode = ?", {pat}).toLongLong();
    }
    prescribe(pat, proc, 5, "каждый день");
    board::frmschedule *b = open(pat);
    const qsizetype before = scheduleEntries().size();
    click(b, c.column, 1, c.button, c.keys);
    EXPECT_TRUE(shown().empty());

    // On the file the person's login and computer; on a server the login role and the workstation as the
    // connection names it to the server (user@host).
    const bool onServer = GetParam().engine.kind == support::Engine::Kind::Postgres;
    const QString login = onServer ? scalar("SELECT current_user").toString() : store::loginName();
    const QString workstation
        = onServer ? store::loginName() + QLatin1Char('@') + store::hostName() : store::hostName();
    const QVector<JournalEntry> entries = scheduleEntries().mid(before);
    ASSERT_EQ(entries.size(), qsizetype(c.days.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry &e = entries.at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(e.action, c.action);
        EXPECT_EQ(valueIn(e, "patcode").toInt(), pat);
        EXPECT_EQ(valueIn(e, "proccode").toInt(), proc);
        EXPECT_EQ(valueIn(e, "execcode").toInt(), exec);
        EXPECT_EQ(
            valueIn(e, "dt").toString().left(16), store::codec::slotText(day(c.days.at(size_t(i))), "09:00").left(16))
            << "the slot's day and time";
        EXPECT_EQ(e.writer.login, login);
        EXPECT_EQ(e.writer.workstation, workstation);
        EXPECT_EQ(e.at, entries.first().at) << "one commit, one moment";
    }
    if (c.action == JournalAction::Delete) {
        EXPECT_EQ(entries.first().row, booked) << "the row its booking was stored as";
    } else {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM schedule WHERE patcode = ?", {pat}).toInt(), entries.size());
    }
}

const std::vector<ClickCase> clickCases = {
    {"a_click_books_one", 5, Qt::LeftButton, Qt::NoModifier, false, JournalAction::Insert, {5}},
    {"a_series_books_every_day", 2, Qt::LeftButton, Qt::ControlModifier, false, JournalAction::Insert, {2, 3, 5, 6, 7}},
    {"a_right_click_removes", 5, Qt::RightButton, Qt::NoModifier, true, JournalAction::Delete, {5}},
};

INSTANTIATE_TEST_SUITE_P(
    Board, BoardJournal, ::testing::ValuesIn(support::onEngines(clickCases)), support::namedOnEngine<ClickCase>());

} // namespace
} // namespace boardtest
