// Voucher expiry in the journal of changes: the guest whose voucher ends and her later bookings, each deleted
// row with its last values, in the one commit of the step; what stays is not named.
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/frmpatout.h"
#include "formsfixture.h"
#include "store/changejournal.h"
#include "store/codec.h"

using store::ChangeJournal;
using store::JournalAction;
using store::JournalEntry;

namespace formstest {
namespace {

// The working date of these tests; a booking on 19 June lies before it, those on 21 and 22 June
// after it.
const QDate Workday(2012, 6, 20);

// Reads the value a field had before the change. A field the entry does not hold gives an invalid
// QVariant, which turns into 0 or an empty text and so fails the comparison below.
QVariant lastValue(const JournalEntry &e, const QString &field)
{
    for (const store::JournalField &f : e.fields) {
        if (f.field == field)
            return f.before;
    }
    return {};
}

class ExpiryJournal : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().fromdate = Workday;
    }
};

TEST_F(ExpiryJournal, TheGuestAndHerLaterBookingsAreEachJournalledAsDeleted)
{
    const int exec = executor("Петрова Анна");
    const int proc = procedure("Массаж");
    pair(exec, proc);
    const int leaving = patient("Абрамов Борис", QDateTime(QDate(2012, 6, 1), QTime(0, 0)),
        QDateTime(Workday, QTime(23, 59)), QStringLiteral("социальная"));
    const int staying = patient("Кузнецова Анна", QDateTime(QDate(2012, 6, 1), QTime(0, 0)),
        QDateTime(QDate(2012, 6, 25), QTime(23, 59)), QStringLiteral("социальная"));
    // One booking before the working date, two after it, and one later booking of the guest who
    // stays. Only the middle two may appear in the journal.
    book(QDate(2012, 6, 19), "09:00", proc, exec, leaving);
    book(QDate(2012, 6, 21), "09:00", proc, exec, leaving);
    book(QDate(2012, 6, 22), "09:00", proc, exec, leaving);
    book(QDate(2012, 6, 21), "10:00", proc, exec, staying);
    // Making the rows may have been journalled too, so the count is taken here and mid(before)
    // later keeps just what the step wrote.
    const qsizetype before = ChangeJournal::entries(db->engine()).size();

    prompts.script({framework::Answer::Ok});
    forms::frmpatout::run();

    const QVector<JournalEntry> entries = ChangeJournal::entries(db->engine()).mid(before);
    QStringList said;
    for (const JournalEntry &e : entries) {
        EXPECT_EQ(e.action, JournalAction::Delete);
        EXPECT_EQ(e.at, entries.first().at) << "one commit, one moment";
        // Patients are written as code and name, other tables as table, time and patient. The
        // first 16 characters drop the seconds: "2012-06-21 09:00".
        if (e.table == clinic::table::patients)
            said << QStringLiteral("patient %1 %2")
                        .arg(lastValue(e, "code").toInt())
                        .arg(lastValue(e, "name").toString());
        else
            said << QStringLiteral("%1 %2 %3")
                        .arg(e.table, lastValue(e, "dt").toString().left(16))
                        .arg(lastValue(e, "patcode").toInt());
    }
    // The order of entries inside the commit is not under test, so both sides are compared sorted.
    said.sort();
    EXPECT_EQ(said,
        (QStringList {QStringLiteral("patient %1 Абрамов Борис").arg(leaving),
            QStringLiteral("schedule 2012-06-21 09:00 %1").arg(leaving),
            QStringLiteral("schedule 2012-06-22 09:00 %1").arg(leaving)}));
}

} // namespace
} // namespace formstest
