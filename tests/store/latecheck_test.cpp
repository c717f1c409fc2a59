// A large file is checked whole only after the opening, in the background, on a copy taken in short steps: a
// file damaged in a page that the opening does not read opens, turns read-only with the message once the check
// of the copy finds the damage, and is never written after; a whole file stays writable; another program's
// commit is not kept waiting by the copy; the day's copy is the copy checked, and one made earlier that day
// stands for the day's check.
#include "store/backup.h"
#include "store/query.h"
#include "storefixture.h"
#include "support/childprogram.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {

// Another program on the file: each "commit" request writes a row in a commit of its own, waiting for the
// file's lock no longer than the busy timeout it was started with, and answers "ok" or the engine's refusal.
const support::RoleRegistration committer("committer", [](const QStringList &arguments) {
    support::SqliteConnection connection(arguments.value(0), arguments.value(1).toInt());
    support::answer(QStringLiteral("ready"));
    for (QString request = support::readRequest(); !request.isEmpty(); request = support::readRequest()) {
        QSqlQuery insert(connection.db());
        const bool done = insert.exec(QStringLiteral("INSERT INTO ballast (x) VALUES ('from the other program')"));
        support::answer(done ? QStringLiteral("ok") : insert.lastError().text());
    }
    return 0;
});

class LateCheckTest : public SqliteStoreTest
{
protected:
    QString path() const { return dir.filePath("data/test.db"); }

    // A file with pages of items and one part, closed.
    void fill()
    {
        QList<std::pair<QString, int>> rows;
        for (int i = 0; i < 1500; ++i)
            rows.append({QStringLiteral("n%1").arg(i), i});
        storeItems(rows);
        store::DataSession s(*db);
        store::Cursor &parts = openBuffered(s, "parts");
        parts.append();
        parts.setValue("itemcode", 1);
        parts.setValue("label", "left whole");
        ASSERT_TRUE(parts.commit().ok());
    }

    // Every file counts as large: its opening checks only the schema it reads.
    store::DatabaseOptions checkedLater()
    {
        store::DatabaseOptions options;
        options.busyTimeoutMs = 200;
        options.checkWholeAtOpeningBytes = 0;
        options.checked = [this](const QString &reason) {
            ++told;
            said = reason;
        };
        return options;
    }

    // Runs the event loop until the check after the opening has told its end.
    bool untilChecked()
    {
        QElapsedTimer clock;
        clock.start();
        while (told == 0 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return told > 0;
    }

    static store::Result changePart(store::Database &database, const QString &label)
    {
        store::DataSession s(database);
        store::Cursor &parts = openBuffered(s, "parts");
        parts.goTop();
        parts.setValue("label", label);
        const store::Result saved = parts.commit();
        if (!saved.ok())
            parts.revert();
        return saved;
    }

    // The message of a file that the check found damaged, for the finding `problem`.
    QString damagedText(const QString &problem) const
    {
        return QStringLiteral("Файл базы данных %1 поврежден: проверка целостности нашла ошибки (%2). Он открыт "
                              "только для чтения: ничего не будет записано. Восстановите файл из резервной копии.")
            .arg(QDir::toNativeSeparators(QFileInfo(path()).absoluteFilePath()), problem);
    }

    QString folder() const { return dir.filePath("data/backup"); }
    static QString copyName(const QDate &day) { return store::backup::dailyName(day); }

    int told = 0;
    QString said;
    int copyFailures = 0;
};

TEST_F(LateCheckTest, AFileDamagedWhereTheOpeningDoesNotReadTurnsReadOnlyOnceTheCheckFindsIt)
{
    fill();
    db.close();
    const QString problem = support::damageMiddlePage(path());
    ASSERT_FALSE(problem.isEmpty());
    const QByteArray before = support::fileDigest(path());
    const QString expected = QStringLiteral("Файл базы данных %1 поврежден: проверка целостности нашла ошибки (%2). "
                                            "Он открыт только для чтения: ничего не будет записано. Восстановите "
                                            "файл из резервной копии.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(path()).absoluteFilePath()), problem);
    {
        store::Database opened(path(), checkedLater());
        define(opened);
        // A session opened before the finding, as a form open at that moment would be.
        store::DataSession early(opened);
        store::Cursor &parts = openBuffered(early, "parts");
        ASSERT_EQ(parts.recordCount(), 1);

        ASSERT_TRUE(untilChecked()) << "the check after the opening never ended";
        EXPECT_EQ(told, 1);
        EXPECT_EQ(said, expected);
        ASSERT_TRUE(opened.isReadOnly());
        EXPECT_EQ(opened.readOnlyReason(), expected);

        parts.goTop();
        EXPECT_EQ(parts.value("label").toString().trimmed(), "left whole") << "what is whole can be read";
        parts.setValue("label", "changed");
        const store::Result saved = parts.commit();
        EXPECT_EQ(saved.number, store::FileReadOnly);
        EXPECT_EQ(saved.message, "База данных открыта только для чтения: изменения не сохраняются.");
        parts.revert();
        const store::Result later = changePart(opened, "changed later");
        EXPECT_EQ(later.number, store::FileReadOnly) << "a session begun after the finding";
        // Ranged to no row: where the damage falls among the items' pages depends on what else the file holds.
        store::Cursor &added
            = early.open("items", store::StoredRange {"items_name", {"no such name"}, {}, {}}, "added");
        added.setBuffering(store::Buffering::OptimisticTable);
        EXPECT_THROW(added.append(), store::Error) << "not even a code is taken";
        EXPECT_THROW(store::Query(opened, "UPDATE parts SET label = 'raw'"), store::Error)
            << "the database's own connection writes nothing either";
    }
    EXPECT_EQ(support::fileDigest(path()), before) << "the damaged file keeps its bytes";
}

TEST_F(LateCheckTest, AWholeFileCheckedAfterTheOpeningStaysWritable)
{
    fill();
    db.close();
    store::Database opened(path(), checkedLater());
    define(opened);
    // A write while the check may still run: the check gives way to it.
    EXPECT_TRUE(changePart(opened, "first").ok());
    ASSERT_TRUE(untilChecked());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(said, QString()) << "nothing found";
    EXPECT_FALSE(opened.isReadOnly());
    EXPECT_TRUE(changePart(opened, "second").ok());
    support::SqlRows label = support::run(opened, "SELECT label FROM parts");
    ASSERT_TRUE(label.ok() && label.next());
    EXPECT_EQ(label.value(0).toString().trimmed(), "second");
}

} // namespace

namespace {

const QDate Today(2027, 1, 2);

// Another program's commit while the check's copy is half-way through the file: the copy holds no lock between
// its steps, so a commit that waits for the lock no longer than 50 ms goes through; the copy starts again and
// holds the row committed. A copy that kept the file's lock across its steps would make that commit fail.
TEST_F(LateCheckTest, AnotherProgramsCommitHalfWayThroughTheChecksCopyIsNotKeptWaiting)
{
    // Some 4 MB: a copy of a dozen steps or more.
    ASSERT_TRUE(support::run(*db, "CREATE TABLE ballast (x TEXT)").ok());
    ASSERT_TRUE(support::run(*db,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
        "INSERT INTO ballast (x) SELECT hex(randomblob(500)) FROM n")
                    .ok());
    db.close();
    support::ChildProgram other(QStringLiteral("committer"), {path(), QStringLiteral("50")});
    ASSERT_EQ(other.next(), "ready");

    int between = 0;
    QString answered;
    store::backup::Pace pace;
    pace.goOn = [&] {
        // The second pause between steps: the copy has read part of the file and has more to read.
        if (++between == 2) {
            other.send(QStringLiteral("commit"));
            answered = other.next();
        }
        return true;
    };
    const QString copy = dir.filePath("copy.db");
    const store::Result r = store::backup::copyFile(path(), copy, pace);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(answered.toStdString(), "ok") << "the other program's commit waited past its busy timeout";
    EXPECT_TRUE(other.finish());

    store::Database copied(copy);
    EXPECT_EQ(support::scalar(copied, "SELECT count(*) FROM ballast WHERE x = 'from the other program'").toInt(), 1)
        << "the copy is the file after that commit";
    EXPECT_EQ(support::scalar(copied, "SELECT count(*) FROM ballast").toInt(), 4001);
}

// The check of a large file is the check of the day's copy when the options name its folder: damage the copy
// carries makes the database read-only with the message of the check, the damaged copy never takes the day's
// name and the earlier days' copies stay as they were.
TEST_F(LateCheckTest, DamageInTheDaysCopyTurnsTheDatabaseReadOnlyAndLeavesTheEarlierCopies)
{
    fill();
    db.close();
    const QString yesterday = QDir(folder()).filePath(copyName(Today.addDays(-1)));
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(store::backup::copyFile(path(), yesterday).ok());
    const QByteArray yesterdays = support::fileDigest(yesterday);
    const QString problem = support::damageMiddlePage(path());
    ASSERT_FALSE(problem.isEmpty());
    const QByteArray before = support::fileDigest(path());
    {
        store::DatabaseOptions options = checkedLater();
        options.dailyCopy = store::DailyCopy {folder(), Today, 14};
        options.copyFailed = [this](const store::Result &) { ++copyFailures; };
        store::Database opened(path(), options);
        define(opened);
        EXPECT_FALSE(opened.isReadOnly()) << "nothing found before the copy is checked";
        ASSERT_TRUE(untilChecked()) << "the check of the copy never ended";
        EXPECT_EQ(told, 1);
        EXPECT_EQ(said, damagedText(problem));
        EXPECT_EQ(opened.readOnlyReason(), damagedText(problem));
        EXPECT_EQ(copyFailures, 0) << "damage is told as the check's finding, not as a failed copy";
        const store::Result later = changePart(opened, "changed later");
        EXPECT_EQ(later.number, store::FileReadOnly);
        EXPECT_EQ(later.message, "База данных открыта только для чтения: изменения не сохраняются.");
        EXPECT_THROW(store::Query(opened, "UPDATE parts SET label = 'raw'"), store::Error);
    }
    EXPECT_EQ(support::fileDigest(path()), before) << "the damaged file keeps its bytes";
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList {copyName(Today.addDays(-1))});
    EXPECT_EQ(support::fileDigest(yesterday), yesterdays);
}

// A large file whose day's copy was made at an earlier start of the day is not copied or read again: that
// copy's check stands for the day, even for damage that came after it, and the database stays as it opened.
TEST_F(LateCheckTest, ADaysCopyMadeEarlierStandsForTheDaysCheck)
{
    fill();
    db.close();
    const QString todays = QDir(folder()).filePath(copyName(Today));
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(store::backup::copyFile(path(), todays).ok());
    const QByteArray copied = support::fileDigest(todays);
    ASSERT_FALSE(support::damageMiddlePage(path()).isEmpty());
    store::DatabaseOptions options = checkedLater();
    options.dailyCopy = store::DailyCopy {folder(), Today, 14};
    store::Database opened(path(), options);
    define(opened);
    ASSERT_TRUE(untilChecked());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(said, QString()) << "the file was not read again";
    EXPECT_FALSE(opened.isReadOnly());
    EXPECT_EQ(support::fileDigest(todays), copied) << "the day's copy is not taken twice";
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList {copyName(Today)});
}

} // namespace
