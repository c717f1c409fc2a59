// The office's pipe as another local user may have taken it first: the program neither connects to a socket that
// is not its user's nor sends anything to a listener of another user, and the export goes to its own office or
// says why it cannot.
#include "calcfixture.h"
#include "impostor.h"
#include "reports/officepipe.h"
#include "reports/spreadsheet.h"
#include "reports/xlstable.h"
#include "store/error.h"

#include <sys/stat.h>

namespace {

using impostor::Impostor;
using impostor::Kind;
using reports::Spreadsheet;

const support::RoleRegistration impostorRole("impostor", impostor::role);
const support::RoleRegistration pipeNameRole("pipename", [](const QStringList &) {
    support::answer(reports::runPipeName());
    return 0;
});

QString refusal(const QString &pipe, const QString &what)
{
    return QStringLiteral("Канал LibreOffice Calc %1 занят другим пользователем: %2, через него ничего не передаётся.")
        .arg(pipe, what);
}

QString ownedBy(const QString &pipe, uid_t owner)
{
    return refusal(
        pipe, QStringLiteral("%1 принадлежит пользователю с uid %2").arg(reports::officePipePath(pipe)).arg(owner));
}

bool isSocketOf(const QString &path, uid_t owner)
{
    struct stat seen = {};
    return ::lstat(QFile::encodeName(path).constData(), &seen) == 0 && S_ISSOCK(seen.st_mode) && seen.st_uid == owner;
}

TEST(OfficePipeName, IsTheUsersAndNewForEveryProgramStart)
{
    const QString own = reports::runPipeName();
    EXPECT_EQ(reports::SpreadsheetSettings().pipeName, own);
    EXPECT_TRUE(own.startsWith(QStringLiteral("virando_calc_%1_").arg(::geteuid()))) << own.toStdString();
    EXPECT_EQ(reports::officePipePath(own), QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::geteuid()).arg(own));

    support::ChildProgram other(QStringLiteral("pipename"), {});
    const QString others = other.next();
    EXPECT_TRUE(other.finish());
    EXPECT_TRUE(others.startsWith(QStringLiteral("virando_calc_%1_").arg(::geteuid()))) << others.toStdString();
    EXPECT_NE(others, own);
}

// What another user can leave at the path of our pipe, and what the connection says of it.
struct TakenPipe
{
    const char *name;
    Kind kind;
    bool connects; // the listener's user shows only on a connection, which is closed before anything is sent
};

void PrintTo(const TakenPipe &c, std::ostream *os)
{
    *os << c.name;
}

class OfficePipeTaken : public ::testing::TestWithParam<TakenPipe>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "playing another user needs root";
    }
    const QString pipe = QStringLiteral("virando_taken_%1").arg(QCoreApplication::applicationPid());
};

TEST_P(OfficePipeTaken, IsRefusedWithNothingSent)
{
    Impostor taker(reports::officePipePath(pipe), GetParam().kind);
    const QString path = reports::officePipePath(pipe);

    const reports::OfficePipe got = reports::connectOfficePipe(pipe);

    EXPECT_LT(got.socket, 0);
    EXPECT_TRUE(got.foreign);
    const QString expected = GetParam().connects ? refusal(pipe,
                                 QStringLiteral("%1 слушает процесс %2 пользователя с uid %3")
                                     .arg(path)
                                     .arg(taker.pid())
                                     .arg(impostor::nobody()))
                                                 : ownedBy(pipe, impostor::nobody());
    EXPECT_EQ(got.reason, expected);
    EXPECT_EQ(taker.counts(), std::make_pair(GetParam().connects ? 1 : 0, qint64(0)));
}

INSTANTIATE_TEST_SUITE_P(Reports, OfficePipeTaken,
    ::testing::Values(TakenPipe {"socketOfAnotherUser", Kind::OtherUser, false},
        TakenPipe {"anotherUserListeningOnOurFile", Kind::OtherUserListensOnOurFile, true}),
    [](const ::testing::TestParamInfo<TakenPipe> &info) { return std::string(info.param.name); });

// Links and files another user leaves at the path are refused on their owner, before any connection.
TEST(OfficePipeFiles, AnotherUsersLinkOrFileIsRefusedWithoutConnecting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    const QString pipe = QStringLiteral("virando_linked_%1").arg(QCoreApplication::applicationPid());
    const QString path = reports::officePipePath(pipe);
    // Our own listener elsewhere: a link of another user to it is still refused.
    const QString target = path + QStringLiteral(".target");
    Impostor ours(target, Kind::SameUser);
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "file");
        const QByteArray local = QFile::encodeName(path);
        if (link) {
            ASSERT_TRUE(QFile::link(target, path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(::lchown(local.constData(), impostor::nobody(), gid_t(-1)), 0);

        const reports::OfficePipe got = reports::connectOfficePipe(pipe);
        ::unlink(local.constData());

        EXPECT_LT(got.socket, 0);
        EXPECT_TRUE(got.foreign);
        EXPECT_EQ(got.reason, ownedBy(pipe, impostor::nobody()));
    }
    EXPECT_EQ(ours.counts(), std::make_pair(0, qint64(0)));
}

TEST(OfficePipeOwn, AListenerOfOurUserIsConnectedWithNothingSent)
{
    const QString pipe = QStringLiteral("virando_own_%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(reports::connectOfficePipe(pipe).foreign);
    Impostor own(reports::officePipePath(pipe), Kind::SameUser);

    const reports::OfficePipe got = reports::connectOfficePipe(pipe);

    EXPECT_GE(got.socket, 0) << got.reason.toStdString();
    EXPECT_FALSE(got.foreign);
    EXPECT_TRUE(got.reason.isEmpty());
    ::close(got.socket);
    EXPECT_EQ(own.counts(), std::make_pair(1, qint64(0)));
}

struct SettingsKept
{
    const reports::SpreadsheetSettings saved = Spreadsheet::settings();
    ~SettingsKept() { Spreadsheet::settings() = saved; }
};

// One export with a private office on the pipe, from a fresh database.
void exportOne(const QString &dataDir, int code)
{
    store::Database db(QDir(dataDir).filePath(QStringLiteral("data/virando.db")));
    store::DataSession session(db);
    store::Cursor &c = session.createWorkTable("curexport", {store::FieldDef::integer("code")});
    c.appendRow({code});
    reports::xlstable(c);
}

QVariant exportedCell()
{
    Spreadsheet sheet;
    EXPECT_EQ(sheet.attach(), reports::AttachOutcome::Attached);
    EXPECT_TRUE(sheet.useCurrentWorkbook());
    return sheet.cell(2, 1);
}

// The name the program once used for every run: another process that made it first is never reached, and the
// export goes to the program's own office.
TEST(OfficePipeCalc, ExportNeverReachesASocketMadeFirstUnderTheFixedName)
{
    const QString fixed = QStringLiteral("virando_calc");
    Impostor taker(reports::officePipePath(fixed), Kind::SameUser);
    QTemporaryDir profile;
    QTemporaryDir dataDir;
    const SettingsKept kept;
    // The program's own pipe name, with a private profile for the test's office.
    Spreadsheet::settings() = CalcFixture::privateSettings(profile.path(), reports::SpreadsheetSettings().pipeName);
    const QString pipe = Spreadsheet::settings().pipeName;
    OfficeWatch watch(pipe, profile.path());

    exportOne(dataDir.path(), 42);

    EXPECT_EQ(exportedCell(), QVariant(qint64(42)));
    EXPECT_TRUE(isSocketOf(reports::officePipePath(pipe), ::geteuid()));
    EXPECT_EQ(taker.counts(), std::make_pair(0, qint64(0)));
    watch.stop();
}

// Another user made our pipe first: the export says so, starts no office and sends nothing; once the pipe is
// free again the next export goes to an office of our own.
TEST(OfficePipeCalc, ExportRefusesAPipeAnotherUserMadeFirstAndWorksOnceItIsFree)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    QTemporaryDir profile;
    QTemporaryDir dataDir;
    const SettingsKept kept;
    const QString pipe = CalcFixture::pipeName() + QStringLiteral("_taken");
    Spreadsheet::settings() = CalcFixture::privateSettings(profile.path(), pipe);
    OfficeWatch watch(pipe, profile.path());
    {
        Impostor taker(reports::officePipePath(pipe), Kind::OtherUser);
        try {
            exportOne(dataDir.path(), 1);
            ADD_FAILURE() << "the export went through another user's pipe";
        } catch (const store::Error &e) {
            EXPECT_EQ(e.number(), reports::SpreadsheetUnavailable);
            EXPECT_EQ(e.message(), ownedBy(pipe, impostor::nobody()));
            EXPECT_EQ(e.statement(), QStringLiteral("attach"));
        }
        EXPECT_EQ(CalcFixture::processesOn(pipe), 0);
        EXPECT_EQ(taker.counts(), std::make_pair(0, qint64(0)));
    }

    exportOne(dataDir.path(), 7);

    EXPECT_EQ(exportedCell(), QVariant(qint64(7)));
    EXPECT_TRUE(isSocketOf(reports::officePipePath(pipe), ::geteuid()));
    watch.stop();
}

} // namespace
