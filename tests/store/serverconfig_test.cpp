// The server's connection string: what is refused and why, how data/server.conf is read, and --server over it.
#include "store/serverconfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kPasswordRefused = QStringLiteral(
    "Пароль в строке подключения к серверу не допускается: программа не хранит паролей. Пароль спрашивается "
    "при входе на сервер или берется из файла ~/.pgpass.");

struct Checked
{
    const char *name;
    const char *conninfo;
    QString problem; // exactly; a problem ending in "…" is a beginning, libpq's own reason follows it
};

void PrintTo(const Checked &c, std::ostream *os)
{
    *os << c.name;
}

class ConnectionString : public ::testing::TestWithParam<Checked>
{
};

TEST_P(ConnectionString, IsRefusedForItsReasonOrAccepted)
{
    const QString problem = store::connectionStringProblem(QString::fromUtf8(GetParam().conninfo));
    const QString expected = GetParam().problem;
    if (expected.endsWith(u'…')) {
        EXPECT_TRUE(problem.startsWith(expected.chopped(1))) << problem.toStdString();
        EXPECT_GT(problem.size(), expected.size()) << "libpq's reason follows";
    } else {
        EXPECT_EQ(problem, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Strings, ConnectionString,
    ::testing::Values(Checked {"Plain", "host=db.clinic dbname=virando sslmode=verify-full", {}},
        Checked {"QuotedAndSpaced", "host = 'db clinic'  dbname=virando user='Медсестра Ёлкина'", {}},
        Checked {"Uri", "postgresql://nurse@db.clinic/virando?sslmode=require", {}},
        Checked {"Password", "host=db.clinic password=secret dbname=virando", kPasswordRefused},
        Checked {"QuotedPassword", "host=db.clinic password = 'a b'", kPasswordRefused},
        Checked {"PasswordInUri", "postgresql://nurse:secret@db.clinic/virando", kPasswordRefused},
        Checked {"PasswordInUriQuery", "postgres://db.clinic/virando?password=secret", kPasswordRefused},
        Checked {"UnknownKey", "host=db.clinic colour=red",
            QStringLiteral("В строке подключения к серверу неизвестный параметр «colour».")},
        Checked {"UnknownKeyInUri", "postgresql://db.clinic/virando?colour=red",
            QStringLiteral("Строка подключения к серверу не разобрана: …")},
        Checked {
            "MissingValue", "host=db.clinic dbname", QStringLiteral("Строка подключения к серверу не разобрана: …")},
        Checked {"Unterminated", "host='db.clinic", QStringLiteral("Строка подключения к серверу не разобрана: …")},
        Checked {"Empty", "  ", QStringLiteral("Строка подключения к серверу пуста.")}),
    [](const ::testing::TestParamInfo<Checked> &info) { return std::string(info.param.name); });

class ServerFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void write(const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        QFile file(store::serverConfigPath(dir.path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
};

TEST_F(ServerFile, NoFileNamesNoServer)
{
    const store::ServerSetting s = store::chooseServer(dir.path(), std::nullopt);
    EXPECT_EQ(s.source, store::ServerSetting::Source::None);
    EXPECT_FALSE(s.named());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("data")))) << "reading makes nothing";
}

TEST_F(ServerFile, CommentsAndBlankLinesAreLeftOutAndLinesJoined)
{
    write("# the department's server\n\nhost=db.clinic\n   # its database\n  dbname=virando sslmode=verify-full\n");
    const store::ServerSetting s = store::chooseServer(dir.path(), std::nullopt);
    EXPECT_EQ(s.source, store::ServerSetting::Source::File);
    EXPECT_TRUE(s.usable()) << s.error.toStdString();
    EXPECT_EQ(s.conninfo, QStringLiteral("host=db.clinic dbname=virando sslmode=verify-full"));
}

TEST_F(ServerFile, AFileOfCommentsOnlyNamesNoServer)
{
    write("# host=db.clinic dbname=virando\n\n");
    EXPECT_FALSE(store::chooseServer(dir.path(), std::nullopt).named());
}

TEST_F(ServerFile, APasswordInTheFileIsRefusedNamingTheFile)
{
    write("host=db.clinic\npassword=secret\n");
    const store::ServerSetting s = store::chooseServer(dir.path(), std::nullopt);
    EXPECT_TRUE(s.named());
    EXPECT_FALSE(s.usable());
    EXPECT_EQ(s.error, kPasswordRefused + QStringLiteral("\nСтрока подключения записана в файле data/server.conf."));
}

TEST_F(ServerFile, TheCommandLineStandsInForTheFile)
{
    write("host=db.clinic password=secret\n");
    const store::ServerSetting given
        = store::chooseServer(dir.path(), QStringLiteral(" host=other.clinic dbname=virando "));
    EXPECT_EQ(given.source, store::ServerSetting::Source::CommandLine);
    EXPECT_TRUE(given.usable()) << given.error.toStdString();
    EXPECT_EQ(given.conninfo, QStringLiteral("host=other.clinic dbname=virando"));

    const store::ServerSetting refused = store::chooseServer(dir.path(), QStringLiteral("host=x colour=red"));
    EXPECT_EQ(refused.error,
        QStringLiteral("В строке подключения к серверу неизвестный параметр «colour».\n"
                       "Строка подключения задана параметром --server."));
}

} // namespace
