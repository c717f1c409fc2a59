// Backups of the file: a consistent copy while another connection writes, checked and opened as a database;
// the daily copies kept to their number; a folder that takes no copy said in words.
#include "store/backup.h"
#include "storefixture.h"
#include "support/rawsql.h"

#include <QDir>
#include <QFile>

namespace {

// Runs the backup functions on a real database file and judges them by the files they leave on
// disk. Each test stores rows through the fixture, then calls copyFile for one named copy or daily
// for dated copies in a folder. Where a copy should exist, itemsIn opens it as a database of its
// own and counts its rows. Where it should not, the tests check the result's message and look for
// the target and its ".part" file.
class BackupTest : public SqliteStoreTest
{
protected:
    // Counts through a session of the store, not by raw SQL, so the copy has to work as a database
    // and not merely exist.
    int itemsIn(const QString &file)
    {
        store::Database copy(file);
        define(copy);
        store::DataSession session(copy);
        return session.open("items").recordCount();
    }
};

TEST_F(BackupTest, ACopyTakenWhileAnotherConnectionWritesHoldsWhatWasCommittedAndOpens)
{
    storeItems({{"a", 1}, {"b", 2}});
    auto other = otherWorkstation();
    // This transaction stays open until the COMMIT after the copy, so row c is written but not
    // committed while copyFile runs: the copy holds 2 rows, the source 3 afterwards.
    ASSERT_TRUE(support::run(*other, db.sql().beginWriting()).ok());
    ASSERT_TRUE(support::run(*other, "INSERT INTO items (name, qty) VALUES ('c', 3)").ok());

    const QString target = dir.filePath("copy.db");
    const store::Result r = store::backup::copyFile(db->path(), target);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    ASSERT_TRUE(support::run(*other, "COMMIT").ok());
    EXPECT_FALSE(QFile::exists(target + ".part"));
    EXPECT_EQ(itemsIn(target), 2) << "the copy holds what was committed when it was taken";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM items").toInt(), 3);
}

TEST_F(BackupTest, TheDaysCopyIsMadeOnceAndTheFifteenthRemovesTheOldest)
{
    storeItems({{"a", 1}});
    const QString folder = dir.filePath("data/backup");
    const QDate first(2026, 12, 20);
    // Days 0 to 13 run from 20 December to 2 January: fourteen copies, just at the limit, so none
    // is removed yet.
    for (int i = 0; i < 14; ++i) {
        bool made = false;
        ASSERT_TRUE(store::backup::daily(db->path(), folder, first.addDays(i), 14, &made).ok());
        EXPECT_TRUE(made);
    }
    // Starts as true, so the check below passes only if daily itself sets it to false.
    bool made = true;
    ASSERT_TRUE(store::backup::daily(db->path(), folder, first.addDays(13), 14, &made).ok());
    EXPECT_FALSE(made) << "a second start of the day makes no second copy";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 14);

    ASSERT_TRUE(store::backup::daily(db->path(), folder, first.addDays(14), 14, &made).ok());
    EXPECT_TRUE(made);
    // The names carry year, month and day in that order, so sorting by name is sorting by date,
    // even across the new year. The fifteenth copy, of 3 January, pushes out that of 20 December.
    const QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 14);
    EXPECT_EQ(kept.first(), "virando-2026-12-21.db");
    EXPECT_EQ(kept.last(), "virando-2027-01-03.db");
    EXPECT_EQ(itemsIn(QDir(folder).filePath(kept.last())), 1);
}

TEST_F(BackupTest, AFolderThatTakesNoCopyIsSaidAndNothingIsLeft)
{
    storeItems({{"a", 1}});
    // A file where the folder should be: the folder cannot be made, whoever runs the test.
    const QString blocked = dir.filePath("data/backup");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const store::Result r = store::backup::daily(db->path(), blocked, QDate(2027, 1, 2));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.number, store::FileReadOnly);
    EXPECT_EQ(r.message, QStringLiteral("папку %1 нельзя создать.").arg(QDir::toNativeSeparators(blocked)));

    // The folder "nowhere" is never made: copyFile is expected to report it, not to create it.
    const QString missing = dir.filePath("nowhere/copy.db");
    const store::Result into = store::backup::copyFile(db->path(), missing);
    ASSERT_FALSE(into.ok());
    EXPECT_TRUE(into.message.startsWith(
        QStringLiteral("в папку %1 нельзя записать копию").arg(QDir::toNativeSeparators(dir.filePath("nowhere")))))
        << into.message.toStdString();
    EXPECT_FALSE(QFile::exists(missing + ".part"));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(BackupTest, ADamagedCopyNeverTakesTheTargetsName)
{
    storeItems({{"a", 1}, {"b", 2}});
    // Closed before the file is damaged, so that this connection does not use or write the file
    // while its bytes change.
    db.close();
    // Bytes in the middle of the file overwritten, past its header: the file opens, its pages do not read.
    const QString source = dir.filePath("data/test.db");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // In a file of 4096 bytes or less the loop below would overwrite nothing, and the copy would
    // be of an undamaged file.
    ASSERT_GT(size, 4096);
    // A file of 12288 bytes, for example, gets 64 bad bytes at 4096 and again at 8192.
    for (qint64 at = 4096; at < size; at += 4096) {
        f.seek(at);
        f.write(QByteArray(64, '\xff'));
    }
    f.close();
    const QString target = dir.filePath("copy.db");
    const store::Result r = store::backup::copyFile(source, target);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("копия не прошла проверку целостности (")))
        << r.message.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + ".part"));
}

} // namespace
