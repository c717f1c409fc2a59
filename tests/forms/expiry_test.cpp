// The voucher expiry step `frmpatout`: the question names exactly the patients whose voucher ends on the working
// date, OK deletes them and no one else, Cancel and a failing commit delete nothing.
#include "forms/frmpatout.h"
#include "formsfixture.h"
#include "support/rawsql.h"
#include "support/statementtrace.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstring>
#include <memory>
#include <utility>

namespace formstest {
namespace {

using framework::Answer;

// SetUp makes this the working date, and the tests build voucher ends and bookings as offsets from
// it. heading() spells the same day out as 20.06.2012, so the two must change together.
const QDate Workday(2012, 6, 20);

// Lets another workstation act while the question is on the screen, then answers it from the script.
class MeanwhilePrompter : public framework::Prompter
{
public:
    // Puts itself in place of the scripted prompter on construction, so the object has to exist
    // before the form asks. `answers` is only referenced and must outlive it.
    MeanwhilePrompter(support::ScriptedPrompter &answers, std::function<void()> meanwhile)
        : m_answers(answers), m_meanwhile(std::move(meanwhile))
    {
        framework::setPrompter(this);
    }
    // Hands the prompting back to the script. The tests put the object in an inner block so that
    // this happens before they look at the results.
    ~MeanwhilePrompter() override { framework::setPrompter(&m_answers); }

    // The callback runs first and the scripted answer is fetched afterwards, so the other
    // workstation's work is finished before the form learns what the user chose. Passing the
    // question on also records it in `prompts`, where askedText() finds it.
    Answer ask(const QString &text, const QString &title, framework::Buttons buttons, framework::Icon icon) override
    {
        // The member is emptied before the callback is called, so the callback runs at the first
        // question and not again, even if a second question comes up or the callback itself leads
        // to one.
        if (m_meanwhile)
            std::exchange(m_meanwhile, {})();
        return m_answers.ask(text, title, buttons, icon);
    }

private:
    support::ScriptedPrompter &m_answers;
    std::function<void()> m_meanwhile;
};

class ExpiryTest : public FormsTest
{
protected:
    // The base goes first: it saves the global values that its TearDown restores. Setting
    // `fromdate` before that would save the changed date and leak it into other tests.
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().fromdate = Workday;
    }

    // Patients with the given names and voucher ends; returns their codes.
    QList<qint64> addPatients(const QList<QPair<QString, QDateTime>> &rows)
    {
        // Values follow the columns after `code`, which addRows skips: name, start, end, category.
        // The start is 1 June 2012 for every row; an invalid QDateTime as the end stands for a
        // voucher without one.
        QList<QVariantList> values;
        for (const auto &[name, end] : rows)
            values.append({name, QDateTime(QDate(2012, 6, 1), QTime(0, 0)), end, QStringLiteral("социальная")});
        return addRows(clinic::table::patients, values);
    }

    // The codes stored now, in storage order.
    QList<qint64> storedCodes() const
    {
        // A session opened for this call, separate from the form's, so that rows pending in a
        // form's buffer are not taken for stored ones.
        store::DataSession session(*db);
        store::Cursor &c = session.open(clinic::table::patients);
        QList<qint64> out;
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, 0).toLongLong();
        return out;
    }

    // The stored bookings as "start patient", in order of start.
    QStringList storedBookings() const
    {
        // Sorted by `dt`, so expected lists are written by time and not by the order of insertion.
        // A row reads like "2012-06-21 23:59:00 5", the last number being the patient's code.
        support::SqlRows q = support::tryRun(*db, QStringLiteral("SELECT dt, patcode FROM schedule ORDER BY dt"));
        EXPECT_TRUE(q.ok());
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return out;
    }

    // The texts are compared whole, so the carriage return at the end counts as much as the words.
    static QString heading()
    {
        return QStringLiteral("Удаление отдыхающих, у которых 20.06.2012 истекает срок путевки:\r");
    }
    // A patient "Абрамов Борис" with code 3 gives "ФИО: Абрамов Борис Код: 3" and a carriage
    // return. The name is put in as passed, so callers give it without outer blanks.
    static QString line(const QString &name, qint64 code)
    {
        return QStringLiteral("ФИО: %1 Код: %2\r").arg(name).arg(code);
    }

    // The step asks once, with OK and Cancel under "Внимание!"; the text it asked is returned.
    QString askedText() const
    {
        // EXPECT is used because an ASSERT cannot return from a function with a result. The check
        // for an empty list below therefore has to stop last() from being called without a
        // message.
        EXPECT_EQ(prompts.messages().size(), 1u);
        if (prompts.messages().empty())
            return {};
        EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
        EXPECT_EQ(prompts.last().buttons, framework::Buttons::OkCancel);
        return prompts.last().text;
    }

    // Qt lists hidden top-level widgets here too, so a form that was closed but never deleted is
    // still found by its object name.
    static bool anyFormLeft()
    {
        for (const QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmpatout"))
                return true;
        }
        return false;
    }
};

TEST_F(ExpiryTest, WithNobodyEndingItStillAsksWithTheHeadingAloneAndDeletesNothing)
{
    // The voucher ends on the day after the working date, so it must be neither named nor deleted.
    const QList<qint64> codes
        = addPatients({{QStringLiteral("Кузнецова Анна"), QDateTime(QDate(2012, 6, 21), QTime(23, 59))}});
    // Answered with OK on purpose: the patient then survives because nobody was due, not because
    // the user declined.
    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    EXPECT_EQ(askedText(), heading());
    EXPECT_EQ(storedCodes(), codes);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(anyFormLeft()) << "the form is released at once";
}

TEST_F(ExpiryTest, TwoPatientsAreNamedByNameWithoutTheirBlanksAndDeletedOnOk)
{
    // Both ending patients share this moment. They are stored with Яковлев first and Абрамов last,
    // and carry leading and trailing blanks, so one run covers both the trimming and the order of
    // the lines.
    const QDateTime ends(Workday, QTime(23, 59));
    const QList<qint64> codes = addPatients({{QStringLiteral("  Яковлев Яков"), ends},
        {QStringLiteral("Кузнецова Анна"), QDateTime(QDate(2012, 6, 25), QTime(23, 59))},
        {QStringLiteral("Абрамов Борис  "), ends}});
    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    // Lines come by name and not by storage: Абрамов, stored third, is named before Яковлев,
    // stored first. The leading blanks of Яковлев do not move him to the front.
    EXPECT_EQ(askedText(),
        heading() + line(QStringLiteral("Абрамов Борис"), codes.at(2))
            + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), (QList<qint64> {codes.at(1)}));
    EXPECT_FALSE(anyFormLeft());
}

TEST_F(ExpiryTest, TheDayOfTheVoucherEndCountsWhateverItsTime)
{
    // One patient and whether the step must take him; the expected question and the expected
    // remainder are both derived from `deleted`.
    struct Case
    {
        QString name;
        QDateTime end;
        bool deleted;
    };
    // The names begin with successive letters, so the order by name equals the order of storage
    // and one pass can build the expected text. The bounds are 20.06 00:00, which is in, and 21.06
    // 00:00, which is out.
    const QList<Case> cases = {
        {QStringLiteral("А полночь дня"), QDateTime(Workday, QTime(0, 0)), true},
        {QStringLiteral("Б конец дня"), QDateTime(Workday, QTime(23, 59)), true},
        {QStringLiteral("В последняя секунда"), QDateTime(Workday, QTime(23, 59, 59)), true},
        {QStringLiteral("Г полночь следующего"), QDateTime(Workday.addDays(1), QTime(0, 0)), false},
        {QStringLiteral("Д конец вчерашнего"), QDateTime(Workday.addDays(-1), QTime(23, 59, 59)), false},
        {QStringLiteral("Е без конца"), QDateTime(), false},
        {QStringLiteral("Ж через год"), QDateTime(Workday.addYears(1), QTime(23, 59)), false},
    };
    QList<QPair<QString, QDateTime>> rows;
    for (const Case &c : cases)
        rows.append({c.name, c.end});
    const QList<qint64> codes = addPatients(rows);

    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    QString expected = heading();
    QList<qint64> kept;
    // Codes come back in the order of the rows, so index i stands for the same patient in `cases`
    // and `codes`.
    for (int i = 0; i < cases.size(); ++i) {
        if (cases.at(i).deleted)
            expected += line(cases.at(i).name, codes.at(i));
        else
            kept << codes.at(i);
    }
    EXPECT_EQ(askedText(), expected);
    EXPECT_EQ(storedCodes(), kept);
}

TEST_F(ExpiryTest, CancelDeletesNothing)
{
    const QList<qint64> codes = addPatients({{QStringLiteral("Яковлев Яков"), QDateTime(Workday, QTime(23, 59))}});
    // The patient is due and is named in the question, so the answer alone decides that he stays.
    prompts.script({Answer::Cancel});
    forms::frmpatout::run();
    EXPECT_EQ(askedText(), heading() + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), codes);
    EXPECT_FALSE(anyFormLeft());
}

TEST_F(ExpiryTest, ACommitThatFailsDeletesNothingAndSaysNothing)
{
    const QDateTime ends(Workday, QTime(23, 59));
    const QList<qint64> codes
        = addPatients({{QStringLiteral("Яковлев Яков"), ends}, {QStringLiteral("Абрамов Борис"), ends}});
    // A booking on the day after the working date, which a successful run would delete. Its
    // survival shows that the failure undoes the bookings' part as well as the patients'.
    addRows(clinic::table::schedule, {{ends.addDays(1), 1, 1, codes.at(0), 30, false}});
    // Another workstation holds the file for writing while the user answers, and past the wait for it.
    const auto impatient = otherWorkstation(50);
    // The form takes its database from the application context, so the swap has to come before
    // run(). The form then works through the connection with the short wait, and the test need not
    // sit out the usual one.
    framework::app().database = impatient.get();
    const auto otherFile = otherWorkstation();
    {
        // The lock is taken inside the question: the form has read its patients by then, and its
        // commit still lies ahead. BEGIN IMMEDIATE reserves writing in SQLite, and nothing
        // releases it until run() has returned.
        MeanwhilePrompter meanwhile(
            prompts, [&] { ASSERT_TRUE(support::run(*otherFile, QStringLiteral("BEGIN IMMEDIATE"))); });
        prompts.script({Answer::Ok});
        forms::frmpatout::run();
    }
    EXPECT_TRUE(support::run(*otherFile, QStringLiteral("ROLLBACK")));
    support::forgetConnection(*otherFile);
    // Put back before `impatient` goes out of scope, so that the application context does not keep
    // a pointer to a destroyed database.
    framework::app().database = db.get();
    EXPECT_EQ(askedText(),
        heading() + line(QStringLiteral("Абрамов Борис"), codes.at(1))
            + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    EXPECT_EQ(storedCodes(), codes);
    // Nothing moved: the booking is at `ends` plus one day, 2012-06-21 23:59, still under the
    // first patient's code.
    EXPECT_EQ(storedBookings(), QStringList {QStringLiteral("2012-06-21 23:59:00 %1").arg(codes.at(0))});
    EXPECT_FALSE(anyFormLeft());
}

TEST_F(ExpiryTest, AnotherWorkstationDuringTheQuestionDeletesOnlyThoseNamedAndStillEnding)
{
    const QDateTime ends(Workday, QTime(23, 59));
    // Three patients are due and the fourth, Новиков, ends three days later. During the question
    // the first is extended, the third deleted and the fourth shortened, which leaves the second
    // as the one plain case.
    const QList<qint64> codes
        = addPatients({{QStringLiteral("Яковлев Яков"), ends}, {QStringLiteral("Абрамов Борис"), ends},
            {QStringLiteral("Кузнецова Анна"), ends}, {QStringLiteral("Новиков Никита"), ends.addDays(3)}});
    const auto otherFile = otherWorkstation();
    {
        MeanwhilePrompter meanwhile(prompts, [&] {
            store::DataSession other(*otherFile);
            store::Cursor &c = other.open(clinic::table::patients);
            // Table buffering holds the three changes together until commit(), so the form meets
            // them all at once.
            c.setBuffering(store::Buffering::OptimisticTable);
            c.goToVisible(0);
            c.setValue(QStringLiteral("endtime"), QDateTime(Workday.addDays(7), QTime(23, 59)));
            // Visible row 2 is Кузнецова. Once she is deleted the rows close up, so the same
            // ordinal 2 used below means Новиков.
            c.goToVisible(2);
            c.deleteCurrent();
            // Shortened to end today: never named, so never agreed to.
            c.goToVisible(2);
            c.setValue(QStringLiteral("endtime"), ends);
            ASSERT_TRUE(c.commit().ok());
        });
        prompts.script({Answer::Ok});
        forms::frmpatout::run();
    }
    // Named as they stood when asked; judged as they stand when deleted.
    EXPECT_EQ(askedText(),
        heading() + line(QStringLiteral("Абрамов Борис"), codes.at(1))
            + line(QStringLiteral("Кузнецова Анна"), codes.at(2)) + line(QStringLiteral("Яковлев Яков"), codes.at(0)));
    // Яковлев stays because his voucher now ends on 27 June, Новиков because he was not in the
    // question. Абрамов went by this step and Кузнецова by the other workstation.
    EXPECT_EQ(storedCodes(), (QList<qint64> {codes.at(0), codes.at(3)}));
}

// A guest leaving today keeps the bookings up to today, the record of what was given; one booked past the
// voucher loses the later ones, which nobody would come to and the board would count as places taken.
TEST_F(ExpiryTest, TheBookingsAfterTheWorkingDateGoWithThePatientAndTheEarlierOnesStay)
{
    const QList<qint64> codes = addPatients({{QStringLiteral("Яковлев Яков"), QDateTime(Workday, QTime(23, 59))},
        {QStringLiteral("Кузнецова Анна"), QDateTime(Workday.addDays(5), QTime(23, 59))}});
    // Days are counted from the working date: at(-1, 9) is 19 June 09:00 and at(1, 0) is midnight
    // at the start of 21 June.
    const auto at
        = [](int day, int hour, int minute = 0) { return QDateTime(Workday.addDays(day), QTime(hour, minute)); };
    // The edge is the end of the working date: 20 June 23:30 stays and 21 June 00:00 goes. The
    // last row is a later booking of a patient who stays, so deleting by date alone would be
    // noticed.
    addRows(clinic::table::schedule,
        {{at(-1, 9), 1, 1, codes.at(0), 30, true}, {at(0, 23, 30), 1, 1, codes.at(0), 30, false},
            {at(1, 0), 1, 1, codes.at(0), 30, false}, {at(3, 10), 2, 1, codes.at(0), 30, false},
            {at(1, 9), 1, 1, codes.at(1), 30, false}});
    prompts.script({Answer::Ok});
    forms::frmpatout::run();
    EXPECT_EQ(storedCodes(), (QList<qint64> {codes.at(1)}));
    EXPECT_EQ(storedBookings(),
        (QStringList {QStringLiteral("2012-06-19 09:00:00 %1").arg(codes.at(0)),
            QStringLiteral("2012-06-20 23:30:00 %1").arg(codes.at(0)),
            QStringLiteral("2012-06-21 09:00:00 %1").arg(codes.at(1))}));
    EXPECT_FALSE(anyFormLeft());
}

// The bookings are read when the user has answered: one that another workstation made or changed during the
// question goes too.
TEST_F(ExpiryTest, LaterBookingsAreTakenAsStoredWhenTheUserAnswers)
{
    const QList<qint64> codes = addPatients({{QStringLiteral("Яковлев Яков"), QDateTime(Workday, QTime(23, 59))}});
    addRows(clinic::table::schedule, {{QDateTime(Workday.addDays(2), QTime(9, 0)), 1, 1, codes.at(0), 30, false}});
    const auto otherFile = otherWorkstation();
    {
        MeanwhilePrompter meanwhile(prompts, [&] {
            store::DataSession other(*otherFile);
            store::Cursor &c = other.open(clinic::table::schedule);
            c.setBuffering(store::Buffering::OptimisticTable);
            c.goToVisible(0);
            // The stored row now differs from what it was before the question, so a deletion based
            // on earlier values would run into a conflict.
            c.setValue(QStringLiteral("length"), 45);
            c.append();
            // The appended booking is on 24 June at 11:00, past the working date, so it belongs to
            // those that must go.
            for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>> {
                     {"dt", QDateTime(Workday.addDays(4), QTime(11, 0))}, {"proccode", 1}, {"execcode", 1},
                     {"patcode", codes.at(0)}, {"length", 30}, {"money", false}})
                c.setValue(QString::fromLatin1(field), value);
            ASSERT_TRUE(c.commit().ok());
        });
        prompts.script({Answer::Ok});
        forms::frmpatout::run();
    }
    // A second message would mean that the changed booking was reported as a conflict.
    EXPECT_EQ(prompts.messages().size(), 1u) << "the question alone";
    EXPECT_TRUE(storedCodes().isEmpty());
    EXPECT_TRUE(storedBookings().isEmpty());
    EXPECT_FALSE(anyFormLeft());
}

// What goes is read under the commit's write lock: a booking that another workstation makes just before the
// lock is taken goes with its patient, and none is left holding a place of nobody's on the board.
TEST_F(ExpiryTest, ABookingMadeJustBeforeTheCommitsLockGoesWithThePatient)
{
    const QList<qint64> codes = addPatients({{QStringLiteral("Яковлев Яков"), QDateTime(Workday, QTime(23, 59))}});
    addRows(clinic::table::schedule, {{QDateTime(Workday.addDays(2), QTime(9, 0)), 1, 1, codes.at(0), 30, false}});
    // Built by hand instead of through run(), because the trace below needs the form's own session
    // before the step starts.
    auto form = std::make_unique<forms::frmpatout>();
    bool wrote = false;
    support::StatementTrace trace(support::sessionSqlite(form->session()), [&](const char *statement) {
        // Compares the first 15 characters, the length of "BEGIN IMMEDIATE". `wrote` lets the
        // booking in once, even if the form opens several such transactions.
        if (!wrote && std::strncmp(statement, "BEGIN IMMEDIATE", 15) == 0) {
            wrote = true;
            run(QStringLiteral("INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                               "VALUES ('2012-06-24 11:00:00', 1, 1, ?, 30, 0)"),
                {codes.at(0)});
        }
    });
    prompts.script({Answer::Ok});
    // load() carries out the whole step, from the question to the deletion, so the trace has to be
    // in place before this call.
    form->load();
    // Guards the test itself: had the statement never been seen, no booking would have been added
    // and the checks below would prove nothing.
    EXPECT_TRUE(wrote);
    EXPECT_EQ(prompts.messages().size(), 1u) << "the question alone";
    EXPECT_TRUE(storedCodes().isEmpty());
    EXPECT_EQ(storedBookings(), QStringList {}) << "no booking of a patient who is gone";
}

} // namespace
} // namespace formstest
