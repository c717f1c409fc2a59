// "Выход" with edits in progress: the question names the forms that hold them, and its three answers store,
// drop or keep them; a save that fails keeps the program running.
#include "forms/frmpatients.h"
#include "forms/frmregister.h"
#include "forms/patientbtns.h"
#include "forms/registerbtns.h"
#include "framework/recordsaver.h"
#include "shellfixture.h"
#include "support/bufferedrows.h"
#include "support/rawsql.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

namespace shelltest {
namespace {

using framework::Answer;

// Chooses the exit pad, or asks for the session's end, while the patients and doctors forms are
// being edited, then checks the question asked, the names stored and the windows left open. The
// fixture starts the shell with one patient and one doctor, retype() makes an unsaved edit in a
// form, and exitPadEndsTheRun() clicks the pad inside the real event loop and reports whether the
// loop ended. The answers have to be scripted before that, because the question comes up while the
// loop runs.
const QString attention = QStringLiteral("Внимание!");
const QString conflictQuestion
    = QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?");

class ExitTest : public ShellTest
{
protected:
    // The rows go in after start(), because the database is reached through the running program.
    // Their names are the old values that must remain when an edit is discarded or cancelled.
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        ASSERT_TRUE(startup.isRunning());
        support::storeRows(*startup.database(), QStringLiteral("patients"),
            {QStringLiteral("name"), QStringLiteral("begintime"), QStringLiteral("endtime")},
            {{QStringLiteral("Иванов И.И."), QDateTime(QDate(2012, 1, 20), QTime(8, 0)),
                QDateTime(QDate(2012, 2, 20), QTime(12, 0))}});
        support::storeRows(*startup.database(), QStringLiteral("doctors"), {QStringLiteral("name")},
            {{QStringLiteral("Петров П.П.")}});
    }

    // Gives null when the window did not open or holds a form of another type, so callers check
    // the result before they use it.
    template<typename Form> Form *openByPad(const QString &padName, const QString &formName)
    {
        clickPad(padName);
        QMdiSubWindow *sub = subWindow(formName);
        return sub ? qobject_cast<Form *>(sub->widget()) : nullptr;
    }

    // Begins editing and types a new name over the old one, as a person would.
    template<typename Form> void retype(Form *form, const QString &name)
    {
        QTest::mouseClick(form->Picbtns1->cmdEdit, Qt::LeftButton);
        ASSERT_TRUE(form->Picbtns1->EditMode);
        // With the whole text selected the first typed character replaces the old name; otherwise
        // the new name would be added to it.
        form->txtName->setFocus();
        form->txtName->selectAll();
        fixtureType(form->txtName, name);
    }

    // Sends a key press and release for each character straight to the widget. A line edit takes
    // the character from the event's text, so Cyrillic letters need no key code of their own.
    static void fixtureType(QWidget *widget, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(widget, &release);
        }
    }

    // The patients form is opened and edited first, then the doctors form; the expected question
    // names them in this same order.
    void editBoth()
    {
        patients = openByPad<forms::frmpatients>(QStringLiteral("patients"), QStringLiteral("frmpatients"));
        ASSERT_NE(patients, nullptr);
        retype(patients.data(), QStringLiteral("Сидоров С.С."));
        doctors = openByPad<forms::frmregister>(QStringLiteral("doctors"), QStringLiteral("frmdoct"));
        ASSERT_NE(doctors, nullptr);
        retype(doctors.data(), QStringLiteral("Смирнов С.С."));
    }

    // Chooses "Выход" inside the event loop; true when that ended the loop. Should the pad not end it, a timer
    // started after the pad's work ends the loop with a code of its own.
    bool exitPadEndsTheRun()
    {
        QTimer afterPad;
        afterPad.setSingleShot(true);
        QObject::connect(&afterPad, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        // The zero timer fires only once startup.run() is turning the event loop, so the click
        // happens inside the run. afterPad starts after the click has been dealt with, questions
        // included. The code then tells the cases apart: 0 means the pad ended the run, 7 that it
        // did not, and 99 that the watchdog had to step in.
        QTimer::singleShot(0, [this, &afterPad] {
            clickPad(QStringLiteral("exit"));
            afterPad.start(0);
        });
        QTimer watchdog; // only so that a fault fails the test instead of hanging it
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(20000);
        const int code = startup.run();
        EXPECT_NE(code, 99);
        settle();
        return code == 0;
    }

    // Reads the name from the database and not from the form. Each table holds one row here, so no
    // condition is needed; an empty table gives an empty string.
    QString stored(const QString &table)
    {
        support::SqlRows q = support::tryRun(*startup.database(), QStringLiteral("SELECT name FROM %1").arg(table));
        EXPECT_TRUE(q.ok());
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }

    // Closing a window may destroy its form. A QPointer then becomes null, where a plain pointer
    // would dangle.
    QPointer<forms::frmpatients> patients;
    QPointer<forms::frmregister> doctors;
};

const QString bothQuestion
    = QStringLiteral("Не сохранены изменения в окнах: «Пациенты», «Доктора». Сохранить их перед выходом?");

// One answer to the question and everything that must follow from it. The names are UTF-8 and are
// converted with fromUtf8 before they are compared.
struct AnswerCase
{
    const char *name;
    Answer answer;
    bool ends; // the run ends
    const char *patient; // stored afterwards
    const char *doctor;
    bool stillEditing; // the forms still hold what was typed
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExitAnswers : public ExitTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ExitAnswers, TheQuestionNamesTheFormsAndItsAnswerDecidesWhatIsStoredAndWhetherTheRunEnds)
{
    const AnswerCase &c = GetParam();
    editBoth();
    prompts.script({c.answer});

    EXPECT_EQ(exitPadEndsTheRun(), c.ends);

    ASSERT_FALSE(prompts.messages().empty());
    // The whole message is compared: text, title, buttons and icon.
    EXPECT_EQ(prompts.messages().front(),
        (support::Message {bothQuestion, attention, framework::Buttons::SaveDiscardCancel, framework::Icon::Warning}));
    EXPECT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(stored(QStringLiteral("patients")), QString::fromUtf8(c.patient));
    EXPECT_EQ(stored(QStringLiteral("doctors")), QString::fromUtf8(c.doctor));
    // The windows go together with the run: both are closed when it ends, and both stay when it
    // does not.
    EXPECT_EQ(openWindows(QStringLiteral("frmpatients")), c.ends ? 0 : 1);
    EXPECT_EQ(openWindows(QStringLiteral("frmdoct")), c.ends ? 0 : 1);
    // After Cancel the typed names must still be in the forms although the database has the old
    // ones, so the user can carry on where they stopped.
    if (c.stillEditing) {
        ASSERT_FALSE(patients.isNull());
        ASSERT_FALSE(doctors.isNull());
        EXPECT_TRUE(patients->Picbtns1->EditMode);
        EXPECT_EQ(patients->txtName->text(), QStringLiteral("Сидоров С.С."));
        EXPECT_EQ(doctors->txtName->text(), QStringLiteral("Смирнов С.С."));
    }
}

// Save ends the run with the new names stored, Discard ends it with the old ones, and Cancel
// leaves the old ones stored and the run going. The case names become part of the test names, so
// they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, ExitAnswers,
    ::testing::Values(AnswerCase {"Save", Answer::Save, true, "Сидоров С.С.", "Смирнов С.С.", false},
        AnswerCase {"Discard", Answer::Discard, true, "Иванов И.И.", "Петров П.П.", false},
        AnswerCase {"Cancel", Answer::Cancel, false, "Иванов И.И.", "Петров П.П.", true}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

// Edit mode alone does not count as an unsaved change: both forms are being edited, but text was
// typed only in the doctors form, so the question uses its wording for a single window.
TEST_F(ExitTest, OneFormIsNamedAloneAndAFormWithoutAnEditIsNotNamed)
{
    patients = openByPad<forms::frmpatients>(QStringLiteral("patients"), QStringLiteral("frmpatients"));
    ASSERT_NE(patients, nullptr);
    doctors = openByPad<forms::frmregister>(QStringLiteral("doctors"), QStringLiteral("frmdoct"));
    ASSERT_NE(doctors, nullptr);
    retype(doctors.data(), QStringLiteral("Смирнов С.С."));
    QTest::mouseClick(patients->Picbtns1->cmdEdit, Qt::LeftButton); // editing, nothing changed
    prompts.script({Answer::Cancel});

    EXPECT_FALSE(exitPadEndsTheRun());
    EXPECT_EQ(prompts.texts(),
        QStringList {QStringLiteral("Не сохранены изменения в окне «Доктора». Сохранить их перед выходом?")});
}

TEST_F(ExitTest, WithoutEditsTheRunEndsWithoutAQuestion)
{
    patients = openByPad<forms::frmpatients>(QStringLiteral("patients"), QStringLiteral("frmpatients"));
    ASSERT_NE(patients, nullptr);
    EXPECT_TRUE(exitPadEndsTheRun());
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(openWindows(QStringLiteral("frmpatients")), 0);
}

TEST_F(ExitTest, ASaveThatFailsKeepsTheRunGoing)
{
    // The edits must be open before the update below, so that the doctors form holds a name older
    // than the stored one and its save meets a conflict.
    editBoth();
    // Another workstation renames the doctor meanwhile; this one refuses to overwrite it.
    ASSERT_TRUE(support::run(*startup.database(), QStringLiteral("UPDATE doctors SET name = 'Кузнецов К.К.'")));
    // The answers are used in order: Save for the exit question, then No for the conflict question
    // that the doctors form raises.
    prompts.script({Answer::Save, Answer::No});

    EXPECT_FALSE(exitPadEndsTheRun());

    EXPECT_EQ(prompts.texts(), (QStringList {bothQuestion, conflictQuestion}));
    // Saving is not all or nothing: the patient's new name stays stored although the doctor's save
    // failed afterwards.
    EXPECT_EQ(stored(QStringLiteral("patients")), QStringLiteral("Сидоров С.С.")) << "the form that could save did";
    EXPECT_EQ(stored(QStringLiteral("doctors")), QStringLiteral("Кузнецов К.К."));
    EXPECT_EQ(openWindows(QStringLiteral("frmpatients")), 1);
    EXPECT_EQ(openWindows(QStringLiteral("frmdoct")), 1);

    // Nothing is held any more: the next "Выход" ends the run without a question.
    prompts.clear();
    EXPECT_TRUE(exitPadEndsTheRun());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ExitTest, TheSessionsEndAsksAsTheExitPadDoesAndCannotEndWhileAnEditIsHeldWithoutAsking)
{
    doctors = openByPad<forms::frmregister>(QStringLiteral("doctors"), QStringLiteral("frmdoct"));
    ASSERT_NE(doctors, nullptr);
    retype(doctors.data(), QStringLiteral("Смирнов С.С."));

    // The argument says whether the user may be asked. With false and an edit held, the answer has
    // to be no, and nothing is shown.
    EXPECT_FALSE(app::Startup::sessionMayEnd(false)) << "an edit is never dropped unasked";
    EXPECT_TRUE(prompts.messages().empty());

    // Cancel leaves the edit in the form, so the next call asks the same question again; this is
    // why the text is expected twice below.
    prompts.script({Answer::Cancel});
    EXPECT_FALSE(app::Startup::sessionMayEnd(true));
    prompts.script({Answer::Save});
    EXPECT_TRUE(app::Startup::sessionMayEnd(true));
    settle();
    EXPECT_EQ(prompts.texts(),
        QStringList(2, QStringLiteral("Не сохранены изменения в окне «Доктора». Сохранить их перед выходом?")));
    // Only the second question was answered with Save, and that stores the name and closes the
    // window.
    EXPECT_EQ(stored(QStringLiteral("doctors")), QStringLiteral("Смирнов С.С."));
    EXPECT_EQ(openWindows(QStringLiteral("frmdoct")), 0);
}

} // namespace
} // namespace shelltest
