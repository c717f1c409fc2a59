// The main menu: the eight pads, each unavailable while its form is open, the board pad following `isgraph`.
#include "clinic/globals.h"
#include "clinic/isgraph.h"
#include "clinic/tables.h"
#include "framework/errlog.h"
#include "shellfixture.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/rawsql.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSqlQuery>
#include <QTextBrowser>
#include <QTextDocument>

namespace shelltest {

TEST_F(ShellTest, EightPadsInOrderWithTheirPromptsAndNoDropDowns)
{
    start();
    const QStringList expected {QStringLiteral("Доктора"), QStringLiteral("Процедуры"), QStringLiteral("Исполнители"),
        QStringLiteral("Расписание приема"), QStringLiteral("Ввод дат"), QStringLiteral("Отдыхающие"),
        QStringLiteral("Расписание процедур"), QStringLiteral("Выход")};
    QStringList shown;
    QStringList marked;
    // Starting at -1 lets the first pad sit at x = 0. QRect::right() is the last pixel inside the
    // rectangle, so a pad covering 0 to 79 leaves 79 here and its neighbour may begin at 80; an
    // overlap or a reversed order fails.
    int previousRight = -1;
    for (QAction *action : bar()->actions()) {
        // The prompt as it reads; the "&" only marks the letter that Alt chooses the pad with.
        shown << QString(action->text()).remove(QLatin1Char('&'));
        marked << action->text();
        // A pad with a menu of its own would drop it down when chosen, so a null menu is what
        // makes a click act at once.
        EXPECT_EQ(action->menu(), nullptr) << action->text().toStdString();
        const QRect where = bar()->actionGeometry(action);
        EXPECT_GT(where.left(), previousRight) << "left to right";
        previousRight = where.right();
    }
    EXPECT_EQ(shown, expected);
    // Where first letters clash, a later pad marks another one: Р belongs to the appointments pad,
    // so the procedures timetable marks its second letter, and В belongs to the date entry, so the
    // exit pad marks its third.
    EXPECT_EQ(marked,
        QStringList({"&Доктора", "&Процедуры", "&Исполнители", "&Расписание приема", "&Ввод дат", "&Отдыхающие",
            "Р&асписание процедур", "Вы&ход"}));
}

// Alt and the marked letter chooses a pad, as a click does; every letter is its pad's alone.
TEST_F(ShellTest, AltAndThePadsLetterOpensItsForm)
{
    start();
    // A set drops repeats and toUpper() ignores case, so two pads sharing a letter would leave
    // fewer than eight entries.
    QSet<QChar> letters;
    for (QAction *action : bar()->actions()) {
        const int at = action->text().indexOf(QLatin1Char('&'));
        // Must stop here when there is no mark: indexOf() gives -1 then, and at + 1 would be 0,
        // counting the pad's first letter as if it were marked.
        ASSERT_GE(at, 0) << action->text().toStdString();
        letters.insert(action->text().at(at + 1).toUpper());
    }
    EXPECT_EQ(letters.size(), 8);
    standIn(QStringLiteral("frmpatients"));
    QApplication::setActiveWindow(window());
    // Qt matches a window's shortcuts only while that window is active, so the key must not be
    // sent before activation has really happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // A Cyrillic letter with its text: Qt Test's plain key clicks know only ASCII letters.
    QTest::sendKeyEvent(QTest::Click, window(), Qt::Key(QChar(u'О').unicode()), QStringLiteral("о"), Qt::AltModifier);
    settle();
    EXPECT_EQ(openWindows(QStringLiteral("frmpatients")), 1);
}

// F10 gives the bar the keyboard with the first pad highlighted; the arrows walk it and Enter chooses.
TEST_F(ShellTest, F10OpensTheMenuBarAtItsFirstPad)
{
    start();
    standIn(QStringLiteral("frmproc"));
    QApplication::setActiveWindow(window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // The key goes where a real keyboard would send it, to the focused widget; the main window
    // takes it when nothing has the focus, since a key click needs a widget to go to.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_F10);
    EXPECT_EQ(bar()->activeAction(), pad(QStringLiteral("doctors")));
    EXPECT_TRUE(bar()->hasFocus());
    QTest::keyClick(bar(), Qt::Key_Right);
    EXPECT_EQ(bar()->activeAction(), pad(QStringLiteral("procedures")));
    QTest::keyClick(bar(), Qt::Key_Return);
    settle();
    EXPECT_EQ(openWindows(QStringLiteral("frmproc")), 1);
}

// F1 opens the staff guide in a window of its own, with its pictures, and a second F1 raises the same window.
TEST_F(ShellTest, F1OpensTheGuideWithItsPictures)
{
    start();
    QApplication::setActiveWindow(window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_F1);
    settle();
    // The guide is a top-level window, not one inside the main window, so it is looked for by
    // object name among the application's top-level widgets. Hidden ones are left out, and calling
    // this again after the second F1 shows whether another window was made.
    auto guides = [] {
        QList<QWidget *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("guide") && w->isVisible())
                found << w;
        return found;
    };
    ASSERT_EQ(guides().size(), 1);
    QWidget *guide = guides().constFirst();
    EXPECT_EQ(guide->windowTitle(), QStringLiteral("Вирандо: руководство"));
    auto *text = guide->findChild<QTextBrowser *>(QStringLiteral("guideText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Вирандо: краткое руководство для персонала")))
        << text->toPlainText().left(80).toStdString();
    const QVariant picture
        = text->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("guide/menu.png")));
    // A text document may hold an image resource as either a QImage or a QPixmap, so the picture
    // counts as missing only when both conversions are null.
    EXPECT_FALSE(picture.value<QImage>().isNull() && picture.value<QPixmap>().isNull()) << "the guide's pictures load";
    // Any overlap with the screen's free area is enough; only a guide placed wholly out of sight
    // fails.
    EXPECT_TRUE(guide->frameGeometry().intersects(window()->screen()->availableGeometry()));

    QApplication::setActiveWindow(window());
    QTest::keyClick(window(), Qt::Key_F1);
    settle();
    EXPECT_EQ(guides().size(), 1) << "the same window again";
    guide->close();
}

// Ties a pad's name to the name of the form it opens. The exit pad has no case because it opens no
// form.
struct PadCase
{
    const char *pad;
    const char *form;
};

// GoogleTest finds this by the argument's namespace and prints the pad's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const PadCase &c, std::ostream *os)
{
    *os << c.pad;
}

class PadAvailability : public ShellTest, public ::testing::WithParamInterface<PadCase>
{
};

// Takes one pad through a whole cycle: open, press again while open, close, open again. The other
// pads are checked while the form is up, so disabling too many fails as surely as disabling none.
TEST_P(PadAvailability, UnavailableWhileItsFormIsOpenAndAvailableAfterItCloses)
{
    const QString padName = QString::fromLatin1(GetParam().pad);
    const QString form = QString::fromLatin1(GetParam().form);
    start();
    standIn(form);
    ASSERT_TRUE(pad(padName)->isEnabled());

    clickPad(padName);
    ASSERT_EQ(openWindows(form), 1);
    EXPECT_FALSE(pad(padName)->isEnabled());
    for (const app::mmenu::Pad &other : app::mmenu::pads()) {
        if (other.name != padName) {
            EXPECT_TRUE(pad(other.name)->isEnabled()) << other.name.toStdString();
        }
    }

    // The pad is unavailable now, so this press must change nothing and the count must stay at 1,
    // not reach 2.
    clickPad(padName);
    EXPECT_EQ(openWindows(form), 1) << "a second window of the same form";

    subWindow(form)->close();
    settle();
    EXPECT_EQ(openWindows(form), 0);
    EXPECT_TRUE(pad(padName)->isEnabled());
    clickPad(padName);
    EXPECT_EQ(openWindows(form), 1) << "opens again once closed";
}

// The pad's name becomes the end of the test's name, so it has to be unique and made of ASCII
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Pads, PadAvailability,
    ::testing::Values(PadCase {"doctors", "frmdoct"}, PadCase {"procedures", "frmproc"},
        PadCase {"executors", "frmexec"}, PadCase {"execproc", "frmexecproc"}, PadCase {"dates", "frminput"},
        PadCase {"patients", "frmpatients"}, PadCase {"schedule", "frmschedule"}),
    [](const ::testing::TestParamInfo<PadCase> &info) { return std::string(info.param.pad); });

// Here the widget inside the frame is closed, not the frame as in the cycle above. The frame has
// to go with it, and the pad must notice this way of closing too.
TEST_F(ShellTest, FormThatClosesItselfMakesItsPadAvailable)
{
    start();
    standIn(QStringLiteral("frminput"));
    clickPad(QStringLiteral("dates"));
    ASSERT_EQ(openWindows(QStringLiteral("frminput")), 1);
    ASSERT_FALSE(pad(QStringLiteral("dates"))->isEnabled());

    // As the dialog's own OK button does.
    subWindow(QStringLiteral("frminput"))->widget()->close();
    settle();
    EXPECT_EQ(subWindow(QStringLiteral("frminput")), nullptr) << "no empty frame is left behind";
    EXPECT_TRUE(pad(QStringLiteral("dates"))->isEnabled());
}

// The pad has to follow the window itself, not its own clicks: this form is shown without the pad
// ever being pressed, and closing it must free the pad all the same.
TEST_F(ShellTest, BoardOpenedElsewhereMakesTheBoardPadUnavailable)
{
    start();
    // As the patients form opens a board for its patient: not through the menu.
    framework::showForm(new StandInForm(QStringLiteral("frmschedule")));
    settle();
    EXPECT_FALSE(pad(QStringLiteral("schedule"))->isEnabled());
    subWindow(QStringLiteral("frmschedule"))->close();
    settle();
    EXPECT_TRUE(pad(QStringLiteral("schedule"))->isEnabled());
}

TEST_F(ShellTest, PadOfAFormNotYetRegisteredOpensNothing)
{
    start();
    // Emptying the registry after start() drops the forms known by then, so the click finds
    // nothing to open; it must neither show a message nor leave the pad disabled.
    framework::app().forms = framework::FormRegistry();
    clickPad(QStringLiteral("patients"));
    EXPECT_TRUE(window()->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(pad(QStringLiteral("patients"))->isEnabled());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ShellTest, BoardPadUnavailableFromTheStartWhenAPairHasNoTimetable)
{
    start();
    // Pair (5, 12) gets no row in graphics, which is what makes isgraph false. It is written
    // through the first run's connection, before shutdown(), and the next start() computes the
    // flag with it.
    support::run(
        *startup.database(), QStringLiteral("INSERT INTO executors_procedures (execcode, proccode) VALUES (5, 12)"));
    startup.shutdown();
    start();
    EXPECT_FALSE(clinic::globals().isgraph);
    EXPECT_FALSE(pad(QStringLiteral("schedule"))->isEnabled());
    EXPECT_TRUE(pad(QStringLiteral("patients"))->isEnabled());

    // With a form ready to open, a count of zero can only come from the pad refusing the press.
    standIn(QStringLiteral("frmschedule"));
    clickPad(QStringLiteral("schedule"));
    EXPECT_EQ(openWindows(QStringLiteral("frmschedule")), 0);
}

TEST_F(ShellTest, BoardPadBecomesAvailableWhenTheTimetablesFormClosesWithEveryPairGiven)
{
    start();
    support::run(
        *startup.database(), QStringLiteral("INSERT INTO executors_procedures (execcode, proccode) VALUES (5, 12)"));
    startup.shutdown();
    start();
    ASSERT_FALSE(pad(QStringLiteral("schedule"))->isEnabled());

    // The timetables form computes `isgraph` again when it closes, as the real one does.
    store::Database *db = startup.database();
    // The callback runs as the form closes and keeps the pointer by value, so the database must be
    // the one of the second start() and stay open until then. The flag has to be recomputed before
    // the pad is looked at again.
    standIn(QStringLiteral("frmexecproc"), [db] {
        store::DataSession session(*db);
        clinic::globals().isgraph = clinic::computeIsgraph(session);
    });
    clickPad(QStringLiteral("execproc"));
    ASSERT_EQ(openWindows(QStringLiteral("frmexecproc")), 1);
    // The pair now has its timetable, yet the pad stays unavailable until the form closes: adding
    // the row does not recompute the flag.
    support::run(*db,
        QStringLiteral(
            "INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) VALUES (5, 12, '09:00', 30, "
            "'2012-02-01')"));
    EXPECT_FALSE(pad(QStringLiteral("schedule"))->isEnabled());

    subWindow(QStringLiteral("frmexecproc"))->close();
    settle();
    EXPECT_TRUE(clinic::globals().isgraph);
    EXPECT_TRUE(pad(QStringLiteral("schedule"))->isEnabled()) << "without a restart";
}

TEST_F(ShellTest, AvailabilityIsEvaluatedAgainWhenTheBarIsUsed)
{
    start();
    standIn(QStringLiteral("frmschedule"));
    ASSERT_TRUE(pad(QStringLiteral("schedule"))->isEnabled());
    // Changed behind the menu's back: nothing has told it.
    clinic::globals().isgraph = false;
    // Shows the pad is still enabled from the earlier evaluation, so the refusal below must come
    // from the press looking at isgraph afresh.
    ASSERT_TRUE(pad(QStringLiteral("schedule"))->isEnabled());

    clickPad(QStringLiteral("schedule"));
    EXPECT_EQ(openWindows(QStringLiteral("frmschedule")), 0) << "the press itself re-evaluated the pad";
    EXPECT_FALSE(pad(QStringLiteral("schedule"))->isEnabled());
}

TEST(MenuBuilder, TimetablesThatCannotBeReadAreReportedAndTheBoardPadStaysUnavailable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    store::Database db(dir.filePath(QStringLiteral("virando.db")));
    clinic::defineTables(db);
    ASSERT_TRUE(support::run(db, QStringLiteral("DROP TABLE graphics")));
    // Set to true beforehand, so that finding it false later proves the menu's construction reset
    // it after the failed reading.
    clinic::globals().isgraph = true;

    support::ScriptedPrompter prompts;
    // The handler is needed only while the constructor runs. The previous one goes back before the
    // first check of the result, because a failed ASSERT leaves the test at once and would keep
    // ErrLog installed for later tests.
    const framework::ErrorHandler previous = framework::setErrorHandler(&framework::ErrLog);
    QMenuBar bar;
    app::mmenu menu(&bar, db);
    framework::setErrorHandler(previous);

    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.last().text.startsWith(QStringLiteral("Ошибка возникла в: ")))
        << prompts.last().text.toStdString();
    EXPECT_TRUE(prompts.last().text.contains(QStringLiteral("graphics"))) << prompts.last().text.toStdString();
    EXPECT_FALSE(clinic::globals().isgraph);
    EXPECT_EQ(bar.actions().size(), 8) << "the menu is built all the same";
    EXPECT_FALSE(menu.pad(QStringLiteral("schedule"))->isEnabled());
    EXPECT_TRUE(menu.pad(QStringLiteral("doctors"))->isEnabled());
    EXPECT_TRUE(menu.pad(QStringLiteral("exit"))->isEnabled());
}

} // namespace shelltest
