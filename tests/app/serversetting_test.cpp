// Start-up with a database server named, in data/server.conf or by --server: the run works on that server, so a
// server it cannot reach or a setting it refuses ends the run before anything under data/ is made or changed;
// a setting that names no server starts on the file as always.
#include "shellfixture.h"
#include "store/serverconfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace shelltest {
namespace {

const QString kNotReached = QStringLiteral(
    "Не удалось соединиться с сервером базы данных этого компьютера. Проверьте, что сервер работает и доступен "
    "с этого рабочего места (имя сервера и порт в строке подключения, сеть), и запустите программу снова.");
const QString kPasswordRefused = QStringLiteral(
    "Пароль в строке подключения к серверу не допускается: программа не хранит паролей. Пароль спрашивается "
    "при входе на сервер или берется из файла ~/.pgpass.");

// Every file and folder under the directory with its bytes.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        tree.insert(QDir(root).relativeFilePath(path),
            it.fileInfo().isDir() ? QByteArray("<folder>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : "?"));
    }
    return tree;
}

struct Named
{
    const char *name;
    const char *file; // data/server.conf, or nullptr for none
    std::optional<QString> option; // --server
    QString message;
};

void PrintTo(const Named &n, std::ostream *os)
{
    *os << n.name;
}

class ServerStart : public ShellTest, public ::testing::WithParamInterface<Named>
{
};

TEST_P(ServerStart, SaysWhyAndEndsWithoutTouchingData)
{
    if (GetParam().file) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        QFile file(store::serverConfigPath(dir.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().file);
    }
    const QMap<QString, QByteArray> before = treeOf(dir.path());
    startup.setServer(GetParam().option);
    EXPECT_FALSE(startup.start(Today, dir.path()));
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_EQ(startup.database(), nullptr);
    EXPECT_EQ(prompts.messages(),
        (std::vector<support::Message> {
            {GetParam().message, QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning}}));
    EXPECT_EQ(treeOf(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Settings, ServerStart,
    ::testing::Values(
        Named {"InTheFile", "# the department's server\nhost=/nonexistent-virando-socket dbname=virando\n",
            std::nullopt, kNotReached},
        Named {"OnTheCommandLine", nullptr, QStringLiteral("host=/nonexistent-virando-socket dbname=virando"),
            kNotReached},
        Named {"CommandLineOverAFileOfComments", "# nothing yet\n", QStringLiteral("host=/nonexistent-virando-socket"),
            kNotReached},
        Named {"PasswordInTheFile", "host=db.clinic password=secret\n", std::nullopt,
            kPasswordRefused + QStringLiteral("\nСтрока подключения записана в файле data/server.conf.")},
        Named {"UnknownKeyOnTheCommandLine", nullptr, QStringLiteral("host=db.clinic colour=red"),
            QStringLiteral("В строке подключения к серверу неизвестный параметр «colour».\n"
                           "Строка подключения задана параметром --server.")}),
    [](const ::testing::TestParamInfo<Named> &info) { return std::string(info.param.name); });

// A file of comments only names no server: the program makes and opens its file as it always has.
TEST_F(ShellTest, AServerFileOfCommentsOnlyStartsOnTheFileAsAlways)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    QFile file(store::serverConfigPath(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# host=db.clinic dbname=virando\n\n");
    file.close();
    ASSERT_TRUE(startup.start(Today, dir.path()));
    EXPECT_TRUE(startup.isRunning());
    EXPECT_TRUE(QFileInfo::exists(app::Startup::databasePath(dir.path())));
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
} // namespace shelltest
