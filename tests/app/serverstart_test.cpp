// Start-up with a database server named: this version works on the file only, so the run says so and ends
// before anything under data/ is made or changed; a setting that names no server starts as always.
#include "shellfixture.h"
#include "store/serverconfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace shelltest {
namespace {

const QString kNotYet = QStringLiteral("Работа с базой данных на сервере в этой версии программы пока недоступна.\n");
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
    ::testing::Values(Named {"InTheFile", "# the department's server\nhost=db.clinic dbname=virando\n", std::nullopt,
                          kNotYet
                              + QStringLiteral("Сервер назван в файле data/server.conf: чтобы работать с файлом "
                                               "data/virando.db, уберите этот файл.")},
        Named {"OnTheCommandLine", nullptr, QStringLiteral("host=db.clinic dbname=virando"),
            kNotYet
                + QStringLiteral("Сервер назван параметром --server: чтобы работать с файлом data/virando.db, "
                                 "запустите программу без него.")},
        Named {"CommandLineOverAFileOfComments", "# nothing yet\n", QStringLiteral("host=db.clinic"),
            kNotYet
                + QStringLiteral("Сервер назван параметром --server: чтобы работать с файлом data/virando.db, "
                                 "запустите программу без него.")},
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
