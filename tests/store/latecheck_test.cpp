// A large file is checked whole only after the opening, in the background: a file damaged in a page that the
// opening does not read opens, turns read-only with the message once the check finds the damage, and is never
// written after; a whole file stays writable.
#include "store/query.h"
#include "storefixture.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <optional>

namespace {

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

    int told = 0;
    QString said;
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
        store::Cursor &added = early.open("items", "added");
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
