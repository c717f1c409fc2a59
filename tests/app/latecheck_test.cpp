// A large file's damage found after the window is up: the run goes on for reading, the user is told with the
// message of a start that found it, and nothing more is written.
#include "shellfixture.h"
#include "store/error.h"
#include "store/query.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QDir>
#include <QElapsedTimer>

namespace shelltest {
namespace {

class LateCheckShellTest : public ShellTest
{
protected:
    QString databaseFile() const { return app::Startup::databasePath(dir.path()); }
};

TEST_F(LateCheckShellTest, DamageFoundAfterTheWindowIsUpIsToldAndTheRunGoesOnForReading)
{
    start();
    ASSERT_TRUE(startup.isRunning());
    startup.shutdown();
    settle();
    {
        // Enough rows for the doctors to take pages of their own.
        store::Database filling(databaseFile());
        ASSERT_TRUE(support::run(filling,
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
            "INSERT INTO doctors (code, name) SELECT x, 'Доктор номер ' || x FROM n"));
    }
    const QString problem = support::damageMiddlePage(databaseFile());
    ASSERT_FALSE(problem.isEmpty());
    const QByteArray before = support::fileDigest(databaseFile());
    prompts.clear();

    // Every file counts as large: the start checks only the schema it reads.
    store::DatabaseOptions options;
    options.checkWholeAtOpeningBytes = 0;
    int checked = 0;
    options.checked = [&checked](const QString &) { ++checked; };
    startup.setDatabaseOptions(options);
    start();
    ASSERT_TRUE(startup.isRunning());
    ASSERT_NE(startup.mainWindow(), nullptr);
    QElapsedTimer clock;
    clock.start();
    while (checked == 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(checked, 1) << "the check after the start never ended";

    const support::Message expected {
        QStringLiteral("Файл базы данных %1 поврежден: проверка целостности нашла ошибки (%2). Он открыт только "
                       "для чтения: ничего не будет записано. Восстановите файл из резервной копии.")
            .arg(QDir::toNativeSeparators(QFileInfo(databaseFile()).absoluteFilePath()), problem),
        QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    ASSERT_EQ(prompts.messages().size(), 1u) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(prompts.last(), expected);
    EXPECT_TRUE(startup.database()->isReadOnly());

    // A register opened now is for reading, and the program's own connection refuses a write.
    prompts.clear();
    clickPad(QStringLiteral("executors"));
    ASSERT_NE(subWindow(QStringLiteral("frmexec")), nullptr);
    EXPECT_EQ(prompts.texts(), QStringList {"Эта таблица только для чтения. Вы не можете ее изменить."});
    EXPECT_THROW(store::Query(*startup.database(), "INSERT INTO executors (code, name) VALUES (1, 'x')"), store::Error);
    startup.shutdown();
    EXPECT_EQ(support::fileDigest(databaseFile()), before) << "nothing was written";
}

} // namespace
} // namespace shelltest
