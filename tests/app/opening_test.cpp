// Start-up with a database file that another program holds, that is damaged, or that cannot be written:
// what the user is told, and whether the run goes on.
#include "framework/picbtns.h"
#include "shellfixture.h"
#include "store/error.h"
#include "store/query.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

namespace shelltest {
namespace {

// Runs the program twice on one real file: firstRun() creates it, then the test has another
// program lock it, damages a page or takes away the folder's write permission, and starts again.
// The second start() blocks while it waits for a lock, so those tests watch and press the wait
// window from QTimers that fire inside that call. Prompts are cleared after the first run, so the
// messages counted belong to the second. Where nothing may be written, the file's digest is taken
// just before the second start and compared at the end.
class OpeningShellTest : public ShellTest
{
protected:
    QString databaseFile() const { return app::Startup::databasePath(dir.path()); }
    // The messages quote the file by its absolute path with the platform's own separators, so the
    // expected texts are built from the same form.
    QString nativeFile() const { return QDir::toNativeSeparators(QFileInfo(databaseFile()).absoluteFilePath()); }

    // A database made by a first run, with its nine tables.
    void firstRun()
    {
        start();
        ASSERT_TRUE(startup.isRunning());
        // The first run has to let go of the file before another program can lock it or a test can
        // change its bytes.
        startup.shutdown();
        settle();
        prompts.clear();
    }

    // The dialog is created inside start(), out of the test's reach, so it is looked for among the
    // top-level widgets. Null means that no wait window is visible, even if a hidden one still
    // exists.
    static QProgressDialog *shownProgress()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d;
        }
        return nullptr;
    }

    // Sets the whole wait to ms and a single try to 300 ms; the options not named here keep their
    // defaults. It must be called before start(), which opens the file.
    void waitAtMost(int ms)
    {
        store::DatabaseOptions options;
        options.openWaitMs = ms;
        options.busyTimeoutMs = 300;
        startup.setDatabaseOptions(options);
    }
};

TEST_F(OpeningShellTest, ALockHeldThreeSecondsIsWaitedForInAProgressWindowAndTheRunStarts)
{
    firstRun();
    support::OtherProgram backup(databaseFile());
    ASSERT_TRUE(backup.run("BEGIN EXCLUSIVE;"));
    // The sqlite3 shell gets its next steps ahead of time: sleep three seconds, then commit. The
    // lock was already taken by the line above, so start() meets a held file and sees it freed
    // while it waits.
    backup.send(".shell sleep 3\nCOMMIT;");

    // The screen looked at whenever the wait lets the program paint.
    QStringList labels;
    QList<int> values;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QProgressDialog *window = shownProgress()) {
            labels << window->windowTitle() + QStringLiteral(": ") + window->labelText();
            values << window->value();
            // The bar counts milliseconds, so its end of 15000 is the 15 seconds that the label
            // promises.
            EXPECT_EQ(window->maximum(), 15000);
            const QPushButton *cancel = window->findChild<QPushButton *>();
            ASSERT_NE(cancel, nullptr) << "the wait may be given up";
            EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));
        }
    });
    look.start();
    start();
    look.stop();
    EXPECT_TRUE(startup.isRunning());
    ASSERT_FALSE(labels.isEmpty()) << "the window was up while the program waited";
    // The label is gathered at each tick, so dropping repeats leaves one entry only if the text
    // stayed the same through the wait.
    labels.removeDuplicates();
    EXPECT_EQ(labels,
        QStringList {"Вирандо: Файл базы данных занят другой программой. Программа ждет, пока он освободится (не "
                     "дольше 15 с)..."});
    EXPECT_GT(values.front(), 0) << "the bar shows the time already waited";
    // The lock goes after about three seconds, so the last value seen must be well short of the
    // bound of 15000.
    EXPECT_LT(values.back(), 15000);
    EXPECT_EQ(shownProgress(), nullptr) << "the window closes once the file opens";
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    EXPECT_FALSE(startup.database()->isReadOnly());
    EXPECT_TRUE(backup.finish());
}

TEST_F(OpeningShellTest, AHeldFilesWaitWindowIsUpAtOnceAndRepaintedBetweenShortTries)
{
    firstRun();
    support::OtherProgram backup(databaseFile());
    ASSERT_TRUE(backup.run("BEGIN EXCLUSIVE;"));
    backup.send(".shell sleep 3\nCOMMIT;");

    // A timer ticks only when the program processes its events: its ticks count the chances to repaint.
    int ticks = 0;
    QList<int> waited;
    QTimer tick;
    // Three seconds hold at most some 60 ticks of 50 ms. Ticks missed while the program blocks are
    // not made up afterwards, so a low count shows long blocking.
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (QProgressDialog *window = shownProgress())
            waited << window->value();
    });
    tick.start();
    start();
    tick.stop();
    ASSERT_TRUE(startup.isRunning());
    ASSERT_FALSE(waited.isEmpty()) << "the window was up while the program waited";
    // The value is the time waited so far in milliseconds, so the first one seen tells how late
    // the window came up.
    EXPECT_LT(waited.front(), 1000) << "the window is up after the first short try, not after a long one";
    // About three seconds of waiting: at ten repaints a second some thirty ticks; tries that each block for
    // one and a half seconds would give two.
    EXPECT_GE(ticks, 20);
    // Only ticks that found the window are in this list, so it is a stricter check than the one on
    // ticks: a program that handles events without showing its window would fail here.
    EXPECT_GE(waited.size(), 20) << "the window is repainted all through the wait";
    EXPECT_TRUE(backup.finish());
}

// How the user gives up the wait.
struct GivingUp
{
    // Used as the end of the test's name, so letters, digits and underscores only.
    const char *name;
    // Called from a timer tick inside start(), with the window still on the screen.
    std::function<void(QProgressDialog *window)> act;
};

// A std::function has nothing readable to print, so failures show the name alone.
void PrintTo(const GivingUp &way, std::ostream *os)
{
    *os << way.name;
}

class GivingUpTheWait : public OpeningShellTest, public ::testing::WithParamInterface<GivingUp>
{
};

TEST_P(GivingUpTheWait, EndsTheStartWithNothingWrittenAndTheHolderGoesOn)
{
    firstRun();
    const QString folder = QFileInfo(databaseFile()).absolutePath();
    support::OtherProgram backup(databaseFile());
    ASSERT_TRUE(backup.run("BEGIN EXCLUSIVE;"));
    const QByteArray before = support::fileDigest(databaseFile());
    // Compared after the start, this list would show a journal or any other file that the
    // abandoned try left in the folder.
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

    bool given = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QProgressDialog *window = shownProgress(); window && !given) {
            // Set before act() runs, so that a tick arriving during the click or after it does not
            // give up a second time.
            given = true;
            GetParam().act(window);
        }
    });
    look.start();
    // Giving up is not an error: start() returns false with no message, and the checks below want
    // no window, no error handler and no running state left behind.
    const bool started = startup.start(Today, dir.path());
    look.stop();
    ASSERT_TRUE(given) << "the wait's window was never up";
    EXPECT_FALSE(started);
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(shownProgress(), nullptr);
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_FALSE(framework::hasErrorHandler());
    EXPECT_EQ(support::fileDigest(databaseFile()), before) << "nothing was written";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), filesBefore) << "nothing was left beside the file";

    // The holder's transaction has been open all along, so this insert and commit work only if the
    // given-up start did not disturb its lock. It changes the file, and so has to come after the
    // digest and folder checks.
    ASSERT_TRUE(backup.run("INSERT INTO doctors (code, name) VALUES (1, 'Иванова Анна'); COMMIT;"));
    EXPECT_TRUE(backup.finish());
    store::Database after(databaseFile());
    support::SqlRows kept = support::run(after, "SELECT name FROM doctors");
    // Exactly one row must be there: the first next() finds it and the one after the name is read
    // finds no more.
    ASSERT_TRUE(kept.ok() && kept.next());
    EXPECT_EQ(kept.value(0).toString(), QStringLiteral("Иванова Анна")) << "the holder's work is whole";
    EXPECT_FALSE(kept.next());
}

// Two ways to the same end: a click on the dialog's button, found as its push button and checked
// by its text, and Escape, which QProgressDialog treats as a cancel.
INSTANTIATE_TEST_SUITE_P(Shell, GivingUpTheWait,
    ::testing::Values(GivingUp {"CancelClicked",
                          [](QProgressDialog *window) {
                              QPushButton *cancel = window->findChild<QPushButton *>();
                              ASSERT_NE(cancel, nullptr);
                              ASSERT_EQ(cancel->text(), QStringLiteral("Отмена"));
                              QTest::mouseClick(cancel, Qt::LeftButton);
                          }},
        GivingUp {"EscapePressed", [](QProgressDialog *window) { QTest::keyClick(window, Qt::Key_Escape); }}),
    [](const ::testing::TestParamInfo<GivingUp> &info) { return std::string(info.param.name); });

TEST_F(OpeningShellTest, ALockHeldPastTheBoundIsSaidPlainlyAndTheRunDoesNotStart)
{
    firstRun();
    support::OtherProgram backup(databaseFile());
    ASSERT_TRUE(backup.run("BEGIN EXCLUSIVE;"));
    // 2000 ms is the bound that the message must then give as 2 seconds; the holder never commits
    // here, so the wait has to run out.
    waitAtMost(2000);

    const support::Message expected {
        QStringLiteral("Файл базы данных %1 занят другой программой: она не отпустила его за 2 с. Закройте ту "
                       "программу или дождитесь конца ее работы и запустите Вирандо снова.")
            .arg(nativeFile()),
        QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    // Starts as true so that the check fails if the message never appears and the callback never
    // runs. The callback looks at the moment the message is shown, since after start() returns it
    // would be too late to tell which went first.
    bool windowUpWithTheMessage = true;
    prompts.whenShown(expected.text, [&] { windowUpWithTheMessage = shownProgress() != nullptr; });
    EXPECT_FALSE(startup.start(Today, dir.path()));
    ASSERT_EQ(prompts.messages().size(), 1u) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(prompts.last(), expected);
    EXPECT_FALSE(windowUpWithTheMessage) << "the wait's window is gone when its end is said";
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_FALSE(framework::hasErrorHandler());
}

TEST_F(OpeningShellTest, ADamagedFileStartsReadOnlyWithTheMessageAndKeepsItsBytes)
{
    firstRun();
    {
        // Enough rows for the doctors to take pages of their own.
        store::Database filling(databaseFile());
        // The recursion adds 1 while x is below 3000, so the codes run from 1 to 3000 without a
        // gap.
        ASSERT_TRUE(support::run(filling,
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
            "INSERT INTO doctors (code, name) SELECT x, 'Доктор номер ' || x FROM n"));
    }
    // Gives back the words of the integrity check, which the message has to quote in brackets; an
    // empty string means that no damage was found and the rest would prove nothing.
    const QString problem = support::damageMiddlePage(databaseFile());
    ASSERT_FALSE(problem.isEmpty());
    // Taken after the damage: the damaged bytes themselves must survive the run, not be repaired
    // or rewritten.
    const QByteArray before = support::fileDigest(databaseFile());

    start();
    ASSERT_TRUE(startup.isRunning());
    const support::Message expected {
        QStringLiteral("Файл базы данных %1 поврежден: проверка целостности нашла ошибки (%2). Он открыт только "
                       "для чтения: ничего не будет записано. Восстановите файл из резервной копии.")
            .arg(nativeFile(), problem),
        QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last(), expected);
    EXPECT_TRUE(startup.database()->isReadOnly());

    // A register opens for reading: its toolbar says so and offers nothing that would change the table.
    prompts.clear();
    clickPad(QStringLiteral("executors"));
    QMdiSubWindow *sub = subWindow(QStringLiteral("frmexec"));
    ASSERT_NE(sub, nullptr);
    ASSERT_FALSE(prompts.messages().empty());
    EXPECT_TRUE(prompts.messages().front().notice);
    EXPECT_EQ(
        prompts.messages().front().text, QStringLiteral("Эта таблица только для чтения. Вы не можете ее изменить."));
    auto *bar = sub->widget()->findChild<framework::picbtns *>();
    ASSERT_NE(bar, nullptr);
    // The three buttons that would change the table are off, while the exit button stays on so
    // that the form can still be left.
    EXPECT_FALSE(bar->cmdAdd->isEnabled());
    EXPECT_FALSE(bar->cmdEdit->isEnabled());
    EXPECT_FALSE(bar->cmdDelete->isEnabled());
    EXPECT_TRUE(bar->cmdExit->isEnabled());

    // A write refused in Russian, and the file as it was.
    // The program's own connection to the database refuses it.
    EXPECT_THROW(store::Query(*startup.database(), "INSERT INTO executors (code, name) VALUES (1, 'x')"), store::Error);
    // The run ends before the digest is taken, so anything written while closing would be caught
    // too.
    startup.shutdown();
    EXPECT_EQ(support::fileDigest(databaseFile()), before);
}

TEST_F(OpeningShellTest, AReadOnlyFolderIsSaidInRussianAndTheRunStartsForReading)
{
    VIRANDO_ONLY_WHERE_PERMISSIONS_APPLY();
    firstRun();
    const QString folder = QFileInfo(databaseFile()).absolutePath();
    // Read and execute without write lets the folder be listed and its files opened, but no new
    // file can be made in it, and SQLite needs to create its journal beside the database to write.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    start();
    EXPECT_TRUE(startup.isRunning());
    const support::Message expected {
        QStringLiteral("Папка базы данных %1 только для чтения: программа не может записывать в нее. Данные можно "
                       "смотреть, но изменения не будут сохранены.")
            .arg(QDir::toNativeSeparators(folder)),
        QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last(), expected);
    // The program's own connection to the database reads.
    EXPECT_NO_THROW({
        store::Query read(*startup.database(), "SELECT count(*) FROM doctors");
        EXPECT_TRUE(read.next());
    });
    startup.shutdown();
    // Removing files from a folder takes write permission on it, so the permission is given back
    // for the test's folder to be cleaned up.
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

TEST_F(OpeningShellTest, ADamagedFilesPatientsAndBoardOpenForReading)
{
    firstRun();
    {
        // Fills what the two forms need: one patient, and a pair (1, 1) that has its row in
        // graphics, without which the board pad would be unavailable and its click would open
        // nothing. The doctors' 3000 rows make up most of the file, so the middle page falls among
        // them and the patient can still be read. The block closes this connection before the file
        // is damaged.
        store::Database filling(databaseFile());
        for (const char *sql :
            {"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
             "INSERT INTO doctors (code, name) SELECT x, 'Доктор номер ' || x FROM n",
                "INSERT INTO executors (code, name) VALUES (1, 'Петрова Анна')",
                "INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES (1, 'Массаж', 'неважно', 2, "
                "-1)",
                "INSERT INTO executors_procedures (execcode, proccode) VALUES (1, 1)",
                "INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) "
                "VALUES (1, 1, '09:00', 30, '2012-01-01')",
                "INSERT INTO patients (code, name, begintime, endtime, passtype) "
                "VALUES (1, 'Сидорова Мария', '2012-01-01 00:00:00', '2012-12-31 23:59:00', 'коммерческая')",
                "INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (1, 1, 0, 'неважно')",
                "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) "
                "VALUES ('2012-02-03 09:00:00', 1, 1, 1, 30, 0)"})
            ASSERT_TRUE(support::run(filling, QString::fromUtf8(sql)));
    }
    ASSERT_FALSE(support::damageMiddlePage(databaseFile()).isEmpty());
    const QByteArray before = support::fileDigest(databaseFile());
    start();
    ASSERT_TRUE(startup.isRunning());
    ASSERT_TRUE(startup.database()->isReadOnly());

    prompts.clear();
    clickPad(QStringLiteral("patients"));
    QMdiSubWindow *patients = subWindow(QStringLiteral("frmpatients"));
    ASSERT_NE(patients, nullptr);
    EXPECT_EQ(prompts.texts(), QStringList {"Эта таблица только для чтения. Вы не можете ее изменить."});
    auto *name = patients->widget()->findChild<QLineEdit *>(QStringLiteral("txtName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("Сидорова Мария")) << "the patient is there to read";

    // Cleared so that the patients form's notice is not counted against the board, which must open
    // with no message at all.
    prompts.clear();
    clickPad(QStringLiteral("schedule"));
    QMdiSubWindow *board = subWindow(QStringLiteral("frmschedule"));
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    startup.shutdown();
    EXPECT_EQ(support::fileDigest(databaseFile()), before);
}

} // namespace
} // namespace shelltest
