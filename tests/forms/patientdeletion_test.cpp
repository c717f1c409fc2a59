// A patient deleted with the patients form's toolbar goes with the bookings after the working date, in one
// commit: when another workstation changes those bookings between the user's answer and the commit, or the
// database refuses their deletion, the patient stays with every booking and the user is told.
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"

#include <QSqlQuery>
#include <QToolButton>

#include <cstring>

namespace formstest {
namespace {

const QString kDeleteQuestion = QStringLiteral("Вы хотите удалить эту запись?");
const QString kLaterChanged = QStringLiteral(
    "Записи пациента на процедуры после рабочей даты изменены другим пользователем. Пациент не удален.");

// A moment in March 2012, at midnight unless an hour is given.
QDateTime at(int day, int hour = 0)
{
    return QDateTime(QDate(2012, 3, day), QTime(hour, 0));
}

// What another workstation does to the patient's booking of 25 March at 09:00.
using Change = void (*)(const store::Database &db, qint64 patcode);

// The time alone would do for the data below, as the other patient's booking that day is at 10:00;
// the patient's code ties the condition to one person. Each statement that ends with it binds that
// code as its single parameter.
const QString kBooking = QStringLiteral("patcode = ? AND dt = '2012-03-25 09:00:00'");

// 26 March is still after the working date, so the number of later bookings stays the same;
// counting them wouldn't reveal this change.
void moveToAnotherDay(const store::Database &db, qint64 patcode)
{
    support::run(db, QStringLiteral("UPDATE schedule SET dt = '2012-03-26 09:00:00' WHERE ") + kBooking, {patcode});
}

void removeIt(const store::Database &db, qint64 patcode)
{
    support::run(db, QStringLiteral("DELETE FROM schedule WHERE ") + kBooking, {patcode});
}

// Copying the existing booking with a new time fills the other columns without knowing the
// procedure's code.
void bookOneMore(const store::Database &db, qint64 patcode)
{
    support::run(db,
        QStringLiteral("INSERT INTO schedule SELECT '2012-03-27 09:00:00', proccode, execcode, patcode, length, money "
                       "FROM schedule WHERE ")
            + kBooking,
        {patcode});
}

struct LaterCase
{
    const char *name;
    Change elsewhere; // run just before the commit begins; null: nothing
    const char *refusal; // a trigger of the database; null: none
    QString message;
    int bookings; // the patient's bookings stored afterwards
};

void PrintTo(const LaterCase &c, std::ostream *os)
{
    *os << c.name;
}

class LaterBookingsTest : public FormsTest, public ::testing::WithParamInterface<LaterCase>
{
protected:
    // With 20 March as the working date, the patient's booking of the 19th lies before it and
    // those of the 21st and 25th after it. Deleting the patient would thus take two of the three
    // bookings. The other patient's booking on the 25th must survive in each case.
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().fromdate = QDate(2012, 3, 20);
        bath = addRows(clinic::table::procedures, {{QStringLiteral("Ванна"), QStringLiteral("неважно"), 1, -1}})
                   .constFirst();
        pat = addRows(clinic::table::patients,
            {{QStringLiteral("Иванов Иван"), at(1), at(31, 23), QStringLiteral("коммерческая")}})
                  .constFirst();
        other = addRows(clinic::table::patients,
            {{QStringLiteral("Петров Петр"), at(1), at(31, 23), QStringLiteral("коммерческая")}})
                    .constFirst();
        addRows(clinic::table::schedule,
            {{at(19, 9), bath, 1, pat, 30, true}, {at(21, 9), bath, 1, pat, 30, false},
                {at(25, 9), bath, 1, pat, 30, false}, {at(25, 10), bath, 1, other, 30, false}});
    }
    // GoogleTest destroys the fixture's members after TearDown(), so the form has to be released
    // by hand to go before the base class cleans up.
    void TearDown() override
    {
        form.reset();
        FormsTest::TearDown();
    }
    int storedBookings(qint64 patcode)
    {
        return scalar("SELECT count(*) FROM schedule WHERE patcode = ?", {patcode}).toInt();
    }

    // A member and not a local of the test, so it outlives the statement trace, which is attached
    // to its session's connection.
    std::unique_ptr<forms::frmpatients> form;
    qint64 bath = 0, pat = 0, other = 0;
};

TEST_P(LaterBookingsTest, ThatCannotGoKeepThePatientAndTheUserIsTold)
{
    const LaterCase &c = GetParam();
    // The trigger is created before the form opens, so it is in force for the whole deletion.
    if (c.refusal)
        run(QString::fromUtf8(c.refusal));
    form = std::make_unique<forms::frmpatients>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->load();
    activate(form.get());
    // The toolbar deletes the current patient, so the test stops here if the form doesn't stand on
    // the right one.
    ASSERT_EQ(form->txtName->text(), QStringLiteral("Иванов Иван"));

    // The bookings are read when the user has answered; the other workstation writes before the commit's lock.
    std::unique_ptr<store::Database> elsewhere = otherWorkstation();
    bool wrote = false;
    // The callback sees the statements of the form's own connection. At the first one that starts
    // with the 15 characters of BEGIN IMMEDIATE, the write lock isn't taken yet, so the other
    // connection can still write; once it is taken, that write would be blocked. `wrote` keeps a
    // later transaction from repeating the change.
    support::StatementTrace trace(support::sessionSqlite(form->session()), [&](const char *statement) {
        if (c.elsewhere && !wrote && std::strncmp(statement, "BEGIN IMMEDIATE", 15) == 0) {
            wrote = true;
            c.elsewhere(*elsewhere, pat);
        }
    });
    prompts.script({framework::Answer::Yes});
    click(form->Picbtns1->cmdDelete);

    // Comparing the whole list also fixes the order and rules out a third message.
    EXPECT_EQ(prompts.texts(), (QStringList {kDeleteQuestion, c.message}));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_EQ(scalar("SELECT count(*) FROM patients WHERE code = ?", {pat}).toInt(), 1) << "the patient stays";
    // The count includes what the other workstation did: of three bookings, two remain after its
    // removal and four after its insertion.
    EXPECT_EQ(storedBookings(pat), c.bookings) << "none of the patient's bookings is deleted";
    EXPECT_EQ(storedBookings(other), 1);
    EXPECT_EQ(form->txtName->text(), QStringLiteral("Иванов Иван"));
    // The patient's deletion must not stay behind in the form's buffer, where a later save could
    // still carry it out.
    EXPECT_FALSE(form->session().cursor(clinic::table::patients).hasPendingChanges());
    // filter() matches the text anywhere in an alias, so a name with something added to it would
    // be caught too.
    EXPECT_EQ(form->session().aliases().filter(QStringLiteral("curlater")), QStringList {}) << "no table left behind";
}

// In the last case nothing is written elsewhere; the trigger aborts the deletion of a booking, and
// the message differs because the cause is the database and not another user. All three bookings
// remain, and so does the patient.
INSTANTIATE_TEST_SUITE_P(Elsewhere, LaterBookingsTest,
    ::testing::Values(LaterCase {"oneMovedToAnotherDay", moveToAnotherDay, nullptr, kLaterChanged, 3},
        LaterCase {"oneRemoved", removeIt, nullptr, kLaterChanged, 2},
        LaterCase {"oneMoreBooked", bookOneMore, nullptr, kLaterChanged, 4},
        LaterCase {"theirDeletionRefused", nullptr,
            "CREATE TRIGGER keep_bookings BEFORE DELETE ON schedule BEGIN SELECT RAISE(ABORT, 'kept'); END",
            QStringLiteral("Ошибка при обновлении таблицы: Ошибка триггера."), 3}),
    [](const ::testing::TestParamInfo<LaterCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
