// Opening the file while another program holds it, keeps it in WAL mode, has damaged it, or when the file or
// its folder cannot be written: all of it SQLite's own, a file shared by workstations and other SQLite tools.
#include "storefixture.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Runs store::Database's opening of one SQLite file under bad conditions and checks what the
// caller gets. An open that cannot go on throws store::Error, with a number and the full Russian
// text; a file that can only be read opens with isReadOnly() set and a reason, and a later commit
// returns FileReadOnly. The other program is a support::OtherProgram that holds locks by SQL sent
// to it. Where the file is opened anew, the fixture's db is closed first, and define() follows the
// open before tables are used.
class OpeningTest : public SqliteStoreTest
{
protected:
    QString path() const { return dir.filePath("data/test.db"); }
    // The expected messages are compared whole, so the path must have the form they print:
    // absolute, with the platform's own separators.
    QString nativePath(const QString &file) const
    {
        return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    }

    static store::DatabaseOptions waitingFor(int ms, int *tries = nullptr)
    {
        store::DatabaseOptions options;
        options.busyTimeoutMs = 200;
        options.openWaitMs = ms;
        // The callback keeps the pointer, not the number, so the caller's counter has to outlive
        // the options and any database that still holds them.
        if (tries)
            options.waiting = [tries](int, int) { ++*tries; };
        return options;
    }

    static int count(store::Database &database, const QString &table)
    {
        store::DataSession session(database);
        return session.open(table).recordCount();
    }

    // Changes the first row of items and commits it: what saving a form does.
    static store::Result changeFirstItem(store::Database &database)
    {
        // The new value sits in the buffer until commit(), so a refusal to write shows up in the
        // returned Result. The table needs at least one row, with a qty other than 99, or there
        // would be nothing to change.
        store::DataSession session(database);
        store::Cursor &c = openBuffered(session, "items");
        c.goTop();
        c.setValue("qty", 99);
        return c.commit();
    }
};

TEST_F(OpeningTest, AFileLockedForThreeSecondsIsWaitedForAndOpens)
{
    storeItems({{"a", 1}});
    db.close();
    support::OtherProgram holder(path());
    ASSERT_TRUE(holder.run("BEGIN EXCLUSIVE;"));
    // The shell sleeps and then commits by itself, because this thread is blocked in the Database
    // constructor below and could not release the lock.
    holder.send(".shell sleep 3\nCOMMIT;");

    int tries = 0;
    QElapsedTimer clock;
    clock.start();
    store::Database opened(path(), waitingFor(15000, &tries));
    // The bound is 2000 and not 3000 because the clock starts after the sleep was sent, so part of
    // the three seconds may already be gone.
    EXPECT_GE(clock.elapsed(), 2000) << "the lock was waited for";
    EXPECT_GE(tries, 1) << "the user was told of the wait";
    EXPECT_FALSE(opened.isReadOnly());
    define(opened);
    EXPECT_EQ(count(opened, "items"), 1);
    EXPECT_TRUE(holder.finish());
}

TEST_F(OpeningTest, AFileLockedPastTheBoundSaysAnotherProgramHoldsIt)
{
    db.close();
    support::OtherProgram holder(path());
    ASSERT_TRUE(holder.run("BEGIN EXCLUSIVE;"));
    try {
        // The wait of 1000 ms is what the message below prints as 1 second; changing one means
        // changing the other.
        store::Database opened(path(), waitingFor(1000));
        FAIL() << "the file opened while another program held it";
    } catch (const store::Error &error) {
        EXPECT_EQ(error.number(), store::FileInUse);
        EXPECT_EQ(error.message(),
            QStringLiteral("Файл базы данных %1 занят другой программой: она не отпустила его за 1 с. Закройте ту "
                           "программу или дождитесь конца ее работы и запустите Вирандо снова.")
                .arg(nativePath(path())));
    }
    // A constructor that throws gets no destructor call, so it has to remove its Qt connection
    // itself. The filter matches any connection name containing this text.
    EXPECT_TRUE(QSqlDatabase::connectionNames().filter("virando-db").isEmpty()) << "no connection is left behind";
}

TEST_F(OpeningTest, AFileKeptInWalModeByAnotherProgramIsNamedAndOpensOnceItCloses)
{
    storeItems({{"a", 1}});
    db.close();
    {
        // The block ends the other program's life before the second open: SQLite cannot take a
        // file out of WAL mode while another connection has it open.
        support::OtherProgram browser(path());
        ASSERT_TRUE(browser.run("PRAGMA journal_mode=WAL; INSERT INTO items (code, name, qty) VALUES (7, 'b', 2);"));
        try {
            store::Database opened(path(), waitingFor(800));
            FAIL() << "the file left WAL mode under another program";
        } catch (const store::Error &error) {
            // The number is the same as for a locked file; only the message tells the two apart.
            EXPECT_EQ(error.number(), store::FileInUse);
            EXPECT_EQ(error.message(),
                QStringLiteral("Файл базы данных %1 открыт другой программой в режиме WAL, в котором с ним нельзя "
                               "работать с нескольких рабочих мест. Закройте ту программу и запустите Вирандо снова.")
                    .arg(nativePath(path())));
        }
        EXPECT_TRUE(browser.finish());
    }
    store::Database opened(path(), waitingFor(800));
    define(opened);
    support::SqlRows mode = support::run(opened, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.ok() && mode.next());
    EXPECT_EQ(mode.value(0).toString(), "delete");
    EXPECT_EQ(count(opened, "items"), 2) << "what the other program wrote is kept";
}

TEST_F(OpeningTest, ASessionOpensAndReadsWhileAnotherProgramHoldsTheFileShared)
{
    storeItems({{"a", 1}});
    support::OtherProgram writer(path());
    // A reserved lock: the other program is writing; readers may still read, nobody else may write.
    ASSERT_TRUE(writer.run("BEGIN IMMEDIATE; UPDATE items SET qty = 5;"));
    for (int i = 0; i < 5; ++i) {
        store::DataSession session(*db);
        store::Cursor &c = session.open("items");
        c.goTop();
        EXPECT_EQ(c.value("qty").toInt(), 1) << "the other program's change is not committed yet";
    }
    // A commit needs the file to itself for a moment, so it also shows that the sessions above
    // left no read lock behind.
    ASSERT_TRUE(writer.run("COMMIT;"));
    EXPECT_TRUE(writer.finish());
}

TEST_F(OpeningTest, ADamagedFileOpensReadOnlyAndIsNeverWritten)
{
    QList<std::pair<QString, int>> rows;
    for (int i = 0; i < 1500; ++i)
        rows.append({QStringLiteral("n%1").arg(i), i});
    storeItems(rows);
    {
        store::DataSession s(*db);
        store::Cursor &parts = openBuffered(s, "parts");
        parts.append();
        parts.setValue("itemcode", 1);
        parts.setValue("label", "left whole");
        ASSERT_TRUE(parts.commit().ok());
    }
    // Closed before the copy, so that the file alone holds all that was committed.
    db.close();

    // A copy with one page of the items' rows overwritten, as a failing disk would leave it.
    const QString damaged = dir.filePath("data/damaged.db");
    ASSERT_TRUE(QFile::copy(path(), damaged));
    const QString problem = support::damageMiddlePage(damaged);
    ASSERT_FALSE(problem.isEmpty());
    // Taken after the damage and before the open; it is compared once the block below has closed
    // the database, so writes made on closing count too.
    const QByteArray before = support::fileDigest(damaged);

    {
        store::Database opened(damaged, waitingFor(800));
        define(opened);
        ASSERT_TRUE(opened.isReadOnly());
        // Both values go into one arg() call, so a percent sign in the check's own text is not
        // taken for a placeholder.
        EXPECT_EQ(opened.readOnlyReason(),
            QStringLiteral("Файл базы данных %1 поврежден: проверка целостности нашла ошибки (%2). Он открыт только "
                           "для чтения: ничего не будет записано. Восстановите файл из резервной копии.")
                .arg(nativePath(damaged), problem));

        store::DataSession s(opened);
        store::Cursor &parts = openBuffered(s, "parts");
        ASSERT_EQ(parts.recordCount(), 1) << "what is whole can be read";
        parts.goTop();
        EXPECT_EQ(parts.value("label").toString().trimmed(), "left whole");
        parts.setValue("label", "changed");
        const store::Result saved = parts.commit();
        EXPECT_EQ(saved.number, store::FileReadOnly);
        EXPECT_EQ(saved.message, "База данных открыта только для чтения: изменения не сохраняются.");
        parts.revert();
        // Ranged to no row: where the damage falls among the items' pages depends on what else the file holds.
        store::Cursor &added = s.open("items", store::StoredRange {"items_name", {"no such name"}, {}, {}}, "added");
        // With table buffering an append would reach the file only at commit, so an error here
        // comes from append() itself.
        added.setBuffering(store::Buffering::OptimisticTable);
        EXPECT_THROW(added.append(), store::Error) << "not even a code is taken";
    }
    EXPECT_EQ(support::fileDigest(damaged), before) << "the damaged file keeps its bytes";
}

// The file or its folder made read-only.
struct ReadOnlyCase
{
    // Becomes the end of the test's name, so only letters, digits and underscores will do.
    const char *name;
    bool folder;
};

class ReadOnlyFile : public OpeningTest, public ::testing::WithParamInterface<ReadOnlyCase>
{
};

TEST_P(ReadOnlyFile, OpensForReadingAndSaysSoInRussian)
{
    // A user such as root writes whatever the permission bits say, and the expectations below
    // would not hold.
    VIRANDO_ONLY_WHERE_PERMISSIONS_APPLY();
    storeItems({{"a", 1}});
    db.close();
    const QString folder = dir.filePath("data");
    const QString locked = GetParam().folder ? folder : path();
    const auto permissions = QFile::permissions(locked);
    // The execute bit stays because a folder without it cannot be entered. In the folder case the
    // file itself remains writable, but SQLite could not create its journal beside it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        store::Database opened(path(), waitingFor(800));
        define(opened);
        ASSERT_TRUE(opened.isReadOnly());
        const QString expected = GetParam().folder
            ? QStringLiteral("Папка базы данных %1 только для чтения: программа не может записывать в нее. Данные "
                             "можно смотреть, но изменения не будут сохранены.")
                  .arg(nativePath(folder))
            : QStringLiteral("Файл базы данных %1 только для чтения: программа не может записывать в него. Данные "
                             "можно смотреть, но изменения не будут сохранены.")
                  .arg(nativePath(path()));
        EXPECT_EQ(opened.readOnlyReason(), expected);
        EXPECT_EQ(count(opened, "items"), 1);
        const store::Result saved = changeFirstItem(opened);
        EXPECT_EQ(saved.number, store::FileReadOnly);
        EXPECT_EQ(saved.message, "База данных открыта только для чтения: изменения не сохраняются.");
    }
    if (GetParam().folder) {
        // No file to read: nothing can be made in the folder either.
        const QString missing = dir.filePath("data/missing.db");
        try {
            store::Database opened(missing, waitingFor(800));
            // Unlike FAIL, this does not leave the test, so the permissions are still restored
            // below.
            ADD_FAILURE() << "a file was made in a read-only folder";
        } catch (const store::Error &error) {
            EXPECT_EQ(error.number(), store::FileReadOnly);
        }
        EXPECT_FALSE(QFile::exists(missing));
    }
    ASSERT_TRUE(QFile::setPermissions(locked, permissions));
    // Opened anew with the permissions back: being read-only must leave no trace in the file.
    store::Database writable(path(), waitingFor(800));
    define(writable);
    EXPECT_FALSE(writable.isReadOnly());
    EXPECT_TRUE(changeFirstItem(writable).ok());
}

// The lambda names the runs by case, so the first is
// Store/ReadOnlyFile.OpensForReadingAndSaysSoInRussian/file and the second ends in /folder.
INSTANTIATE_TEST_SUITE_P(Store, ReadOnlyFile,
    ::testing::Values(ReadOnlyCase {"file", false}, ReadOnlyCase {"folder", true}),
    [](const ::testing::TestParamInfo<ReadOnlyCase> &info) { return std::string(info.param.name); });

} // namespace
