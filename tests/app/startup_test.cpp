// Start-up on a given day in an empty directory, the main window and its close box, the exit pad, shutdown.
#include "clinic/globals.h"
#include "framework/errlog.h"
#include "shellfixture.h"
#include "store/database.h"
#include "support/rawsql.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>

namespace shelltest {

TEST_F(ShellTest, WorkingPeriodStartedOnSecondFebruary2012)
{
    start();
    const clinic::Globals &g = clinic::globals();
    EXPECT_EQ(g.statdate0.toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("02.02.2012"));
    EXPECT_EQ(g.statdate1.toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("03.03.2012"));
    // 2012 is a leap year: from 2 to 29 February is 27 days and 3 more lead to 3 March, so daysTo
    // gives 30 and counting both ends gives 31.
    EXPECT_EQ(g.statdate0.daysTo(g.statdate1) + 1, 31) << "both ends included";
    EXPECT_EQ(g.fromdate, Today);
    EXPECT_TRUE(g.defaulttab.isEmpty());
    EXPECT_EQ(g.months.size(), 12);
    EXPECT_EQ(g.weekdays.size(), 7);
}

TEST_F(ShellTest, FirstStartMakesTheDatabaseWithItsNineTables)
{
    // Shows that the folder and the file come from this start and were not there before it.
    ASSERT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("data"))));
    start();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/virando.db"))));
    support::SqlRows q = support::tryRun(
        *startup.database(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    ASSERT_TRUE(q.ok());
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    // Each name is looked for in the list and the list is not compared as a whole, so further
    // tables in the file do not fail the test.
    for (const char *name : {"doctors", "procedures", "executors", "executors_procedures", "graphics", "patients",
             "patients_procedures", "patients_doctors", "schedule"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(name))) << name;
}

TEST_F(ShellTest, MainWindowIsDressedAndHoldsTheFormsArea)
{
    start();
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Вирандо"));
    EXPECT_FALSE(window()->windowIcon().isNull());
    EXPECT_TRUE(window()->isVisible());
    // Forms reach the area and the database through framework::app(), so both must point to the
    // objects of this run.
    EXPECT_EQ(framework::app().mdiArea, window()->mdiArea());
    EXPECT_EQ(framework::app().database, startup.database());
    const QPixmap &background = window()->mdiArea()->picture();
    ASSERT_FALSE(background.isNull()) << "misc12.ico is in the resources";
    EXPECT_GE(background.width(), 64);
}

TEST_F(ShellTest, BackgroundPictureIsCentredAndFitsTheArea)
{
    const QSize picture(256, 256);
    // A picture that fits keeps its size: (1000 - 256) / 2 = 372 and (700 - 256) / 2 = 222. In the
    // smaller area it shrinks to a square of 100, placed at (300 - 100) / 2 = 100 and (200 - 100)
    // / 2 = 50. An area without size gives an empty rectangle.
    EXPECT_EQ(app::BackgroundArea::pictureRect(picture, {1000, 700}), QRect(372, 222, 256, 256));
    EXPECT_EQ(app::BackgroundArea::pictureRect(picture, {300, 200}), QRect(100, 50, 100, 100));
    EXPECT_TRUE(app::BackgroundArea::pictureRect(picture, {0, 0}).isEmpty());
}

TEST_F(ShellTest, SplashIsShownCentredInFrontOfTheMainWindow)
{
    start();
    app::TitleForm *splash = startup.mainform();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Вирандо"));
    EXPECT_EQ(splash->frameGeometry().center(), splash->screen()->availableGeometry().center());
    EXPECT_TRUE(splash->TitleTimer()->isActive());
}

TEST_F(ShellTest, CloseBoxOfTheMainWindowDoesNothing)
{
    start();
    // QWidget::close returns false when the close event is ignored. Settling afterwards would
    // carry out a deletion that had only been queued.
    EXPECT_FALSE(window()->close());
    settle();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(startup.isRunning());
}

TEST_F(ShellTest, ExitPadEndsTheEventLoop)
{
    start();
    standIn(QStringLiteral("frmdoct"));
    clickPad(QStringLiteral("doctors"));
    ASSERT_EQ(openWindows(QStringLiteral("frmdoct")), 1);
    EXPECT_TRUE(pad(QStringLiteral("exit"))->isEnabled()) << "always available, whatever is open";

    // The click is queued and happens once run() has its event loop going; a quit requested before
    // the loop starts would have no effect on it.
    QTimer::singleShot(0, [this] { clickPad(QStringLiteral("exit")); });
    // Only if the pad failed to end the loop: the test then fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    // The exit pad ends the loop with 0 and the watchdog with 99, so the code shows which of them
    // did it.
    EXPECT_EQ(startup.run(), 0);
    EXPECT_TRUE(watchdog.isActive()) << "the loop ended through the watchdog, not the exit pad";
}

TEST_F(ShellTest, ShutdownUndoesStartUp)
{
    // The handler is global to the process; one left by an earlier test would make the checks
    // below meaningless.
    ASSERT_FALSE(framework::hasErrorHandler());
    start();
    EXPECT_TRUE(framework::hasErrorHandler());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "the run ends through the exit pad only";
    standIn(QStringLiteral("frmproc"));
    // A form is left open on purpose, so the shutdown has to close it too.
    clickPad(QStringLiteral("procedures"));
    ASSERT_EQ(openWindows(QStringLiteral("frmproc")), 1);

    startup.shutdown();
    settle();
    EXPECT_FALSE(framework::hasErrorHandler());
    // Qt's default is restored, so the setting does not outlive the run.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(framework::app().mdiArea, nullptr);
    EXPECT_EQ(framework::app().database, nullptr);
    EXPECT_FALSE(framework::isFormOpen(QStringLiteral("frmproc"))) << "open forms close with the run";
}

TEST_F(ShellTest, DatabaseThatCannotBeOpenedIsReportedAndTheRunDoesNotStart)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    QFile file(dir.filePath(QStringLiteral("data/virando.db")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A block of printable letters, which is why the message expected below says that the file
    // holds text.
    file.write(QByteArray(4096, 'x'));
    file.close();

    // Called directly because the fixture's start() drops the result.
    EXPECT_FALSE(startup.start(Today, dir.path()));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Файл %1 не является файлом базы данных: в нем текст. Программа не открыла его и ничего в "
                       "него не записала. Положите на его место файл базы данных из резервной копии и запустите "
                       "Вирандо снова.")
            .arg(QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath())));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_EQ(prompts.last().buttons, framework::Buttons::Ok);

    // After a refused start no window, database, error handler or changed quit setting may remain.
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_EQ(framework::app().database, nullptr);
    EXPECT_FALSE(framework::hasErrorHandler());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(file.size(), 4096) << "the file is left as it was";
}

TEST_F(ShellTest, StartingAgainKeepsTheDataOfTheFirstRun)
{
    start();
    support::run(
        *startup.database(), QStringLiteral("INSERT INTO executors_procedures (execcode, proccode) VALUES (5, 12)"));
    // The second start opens the file of the first in the same directory; a count of 1 shows that
    // the row was neither lost nor doubled.
    startup.shutdown();
    start();
    support::SqlRows q
        = support::tryRun(*startup.database(), QStringLiteral("SELECT count(*) FROM executors_procedures"));
    ASSERT_TRUE(q.ok());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

} // namespace shelltest
