// Start-up on a database file that cannot be opened at all: what the user is told, that the run does not
// start, that nothing on the disk changes, and that the technical reason goes to the error log only.
#include "shellfixture.h"
#include "support/fulldisk.h"
#include "support/otherprogram.h"
#include "support/rawsql.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSqlQuery>

#include <memory>

namespace shelltest {
namespace {

// Every file and folder under the directory, with the SHA-256 of each file's bytes.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    // Hidden and system entries are included so that a leftover side file of any name shows up in
    // the comparison.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        // Folders get a fixed mark in place of a digest, so an empty folder that appears or
        // vanishes also changes the map. Keys are relative to the root.
        tree.insert(name, it.fileInfo().isDir() ? QByteArray("<folder>") : support::fileDigest(path));
    }
    return tree;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made on the way. A case below uses this to turn the database path
    // itself into a folder, by writing a file beneath it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives the path as the messages show it: absolute and with the platform's separators.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A database made by a first run, with enough rows for several pages; returns its size in bytes.
qint64 madeByAFirstRun(const QString &workDir)
{
    {
        // Uses a Startup of its own, not the fixture's, which stays unstarted for the test proper.
        // The block ends before the size is read, so the size is that of a file already closed.
        app::Startup first;
        EXPECT_TRUE(first.start(Today, workDir));
        // The recursion starts at 1 and adds one while x is below 500, giving codes 1 to 500.
        EXPECT_TRUE(support::run(*first.database(),
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 500) "
            "INSERT INTO doctors (code, name) SELECT x, 'Доктор номер ' || x FROM n"));
        first.shutdown();
    }
    return QFileInfo(app::Startup::databasePath(workDir)).size();
}

// One kind of bad database. The test calls make() first, takes its picture of the disk after that,
// starts the program, and gives what make() returned to message() to build the exact text
// expected. The strings of make() are therefore positional: message() of the same case must read
// them in the same order.
struct Unopenable
{
    const char *name;
    // Leaves the bad thing under the working directory; returns what the message names (the database file,
    // or the folder and the file in its place) and anything the text depends on.
    std::function<QStringList(const QString &workDir)> make;
    // The message, given what make() returned.
    std::function<QString(const QStringList &made)> message;
    // What the error log tells beside it, and the box does not.
    const char *logged;
    // Set for cases where writing must fail for lack of space; the test keeps a FullDisk alive
    // only while the program starts.
    bool fullDisk = false;
    // Set for cases that depend on file permissions, which do not hold everywhere, for example not
    // for root.
    bool needsPermissions = false;
};

// GoogleTest finds this through the argument's namespace and prints the case name; otherwise it
// would print the raw bytes of the structure.
void PrintTo(const Unopenable &bad, std::ostream *os)
{
    *os << bad.name;
}

QStringList badFile(const QString &workDir, const QByteArray &bytes)
{
    const QString file = app::Startup::databasePath(workDir);
    writeFile(file, bytes);
    return {native(file)};
}

// Shared by the texts about a file that was found but refused. The cases about folders, a full
// disk or a missing file word this differently.
const QString Refused = QStringLiteral("Программа не открыла его и ничего в него не записала.");

// The two flags come last and are given by position: a lone true means a full disk, while false,
// true means that permissions are needed.
const Unopenable Cases[] = {
    {"Truncated",
        [](const QString &workDir) {
            const qint64 whole = madeByAFirstRun(workDir);
            const QString file = app::Startup::databasePath(workDir);
            // Cut in half after the first run has closed the file, so the header still states the
            // full length. A file of 40960 bytes would become 20480, and the message names both
            // numbers.
            EXPECT_TRUE(QFile::resize(file, whole / 2));
            return QStringList {native(file), QString::number(whole / 2), QString::number(whole)};
        },
        [](const QStringList &made) {
            return QStringLiteral("Файл базы данных %1 поврежден: он короче, чем указано в его заголовке (%2 байт "
                                  "вместо %3), — вероятно, он обрезан при копировании или сбое диска. %4 Восстановите "
                                  "файл из резервной копии и запустите Вирандо снова.")
                .arg(made[0], made[1], made[2], Refused);
        },
        "its header states"},
    {"WrongHeader",
        [](const QString &workDir) {
            madeByAFirstRun(workDir);
            const QString file = app::Startup::databasePath(workDir);
            QFile f(file);
            // Opened for reading and writing because WriteOnly alone would empty the file. Only
            // the first 16 bytes change, which is where SQLite keeps its signature; the length and
            // the rest stay, so the file counts as damaged and not as text.
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            // The letter X is 58 in hexadecimal, which is what the log is searched for.
            f.write(QByteArray(16, 'X'));
            return QStringList {native(file)};
        },
        [](const QStringList &made) {
            return QStringLiteral("Файл базы данных %1 поврежден: его заголовок не похож на заголовок базы данных, и "
                                  "прочитать файл нельзя. %2 Восстановите файл из резервной копии и запустите "
                                  "Вирандо снова.")
                .arg(made[0], Refused);
        },
        "58 58 58 58"},
    {"Text",
        [](const QString &workDir) {
            // Cyrillic letters take two bytes each in UTF-8, so this also checks that text beyond
            // ASCII is recognised as text.
            return badFile(workDir, QStringLiteral("Фамилия;Имя\nИванова;Анна\nПетров;Олег\n").toUtf8());
        },
        [](const QStringList &made) {
            return QStringLiteral("Файл %1 не является файлом базы данных: в нем текст. %2 Положите на его место "
                                  "файл базы данных из резервной копии и запустите Вирандо снова.")
                .arg(made[0], Refused);
        },
        "does not start with a database header"},
    {"Empty", [](const QString &workDir) { return badFile(workDir, QByteArray()); },
        [](const QStringList &made) {
            // SQLite itself would accept a file of 0 bytes as a new database. The program has to
            // refuse it, since lost data would otherwise look like a fresh start, and leaves the
            // deletion to the user.
            return QStringLiteral("Файл базы данных %1 пуст (0 байт): вероятно, его данные потеряны при копировании "
                                  "или сбое диска. %2 Восстановите файл из резервной копии. Если нужно начать новую, "
                                  "пустую базу данных, удалите этот файл: при следующем запуске Вирандо создаст ее.")
                .arg(made[0], Refused);
        },
        "is empty"},
    {"FolderInItsPlace",
        [](const QString &workDir) {
            const QString file = app::Startup::databasePath(workDir);
            // The note makes the folder non-empty, and the comparison of the tree shows that it is
            // kept.
            writeFile(QDir(file).filePath("note.txt"), "kept");
            return QStringList {native(file)};
        },
        [](const QStringList &made) {
            return QStringLiteral("На месте файла базы данных %1 находится папка. Программа ничего не записала. "
                                  "Переименуйте эту папку или перенесите ее в другое место и положите на ее место "
                                  "файл базы данных из резервной копии; если файла не будет, Вирандо при запуске "
                                  "создаст новую, пустую базу данных.")
                .arg(made[0]);
        },
        "is a directory"},
    {"FileInTheFoldersPlace",
        [](const QString &workDir) {
            const QString folder = QDir(workDir).filePath("data");
            writeFile(folder, "not a folder");
            // The message names the folder that could not be made, not the database file inside
            // it.
            return QStringList {native(folder)};
        },
        [](const QStringList &made) {
            return QStringLiteral("Папку базы данных %1 нельзя создать: на ее месте находится файл. Программа "
                                  "ничего не записала. Переименуйте этот файл или перенесите его в другое место и "
                                  "запустите Вирандо снова.")
                .arg(made[0]);
        },
        "is not a directory"},
    {"FolderNotWritable",
        [](const QString &workDir) {
            // Without the write permission nothing can be created in the working directory. The
            // test gives it back after the start.
            EXPECT_TRUE(QFile::setPermissions(workDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            return QStringList {native(QDir(workDir).filePath("data")), native(workDir)};
        },
        [](const QStringList &made) {
            // The second value appears twice in the text, and arg() fills in both places.
            return QStringLiteral("Папку базы данных %1 нельзя создать: в папке %2 программе запрещено создавать "
                                  "папки. Программа ничего не записала. Разрешите запись в папку %2 или запустите "
                                  "Вирандо из папки, в которой запись разрешена.")
                .arg(made[0], made[1]);
        },
        "cannot create a directory", false, true},
    {"DiskFullAtTheFirstStart",
        [](const QString &workDir) { return QStringList {native(app::Startup::databasePath(workDir))}; },
        [](const QStringList &made) {
            // Nothing exists before this start, so the tree must be empty afterwards as well: a
            // file begun and not finished has to be gone.
            return QStringLiteral("Файл базы данных %1 нельзя создать: на диске нет места. Программа ничего не "
                                  "оставила на диске. Освободите место на диске и запустите Вирандо снова.")
                .arg(made[0]);
        },
        "database or disk is full", true},
    {"DiskFullWhenAnOlderFileGetsATable",
        [](const QString &workDir) {
            madeByAFirstRun(workDir);
            const QString file = app::Startup::databasePath(workDir);
            {
                support::OtherProgram older(file);
                // With one table missing, the next start has to write to the file to add it, and
                // that is where the full disk is met. The block ends the other program's hold on
                // the file before the start.
                EXPECT_TRUE(older.run("DROP TABLE patients_doctors;"));
                EXPECT_TRUE(older.finish());
            }
            return QStringList {native(file)};
        },
        [](const QStringList &made) {
            return QStringLiteral("На диске с файлом базы данных %1 нет места. Программа ничего в него не записала. "
                                  "Освободите место на диске и запустите Вирандо снова.")
                .arg(made[0]);
        },
        "database or disk is full", true},
};

class UnopenableFile : public ShellTest, public ::testing::WithParamInterface<Unopenable>
{
};

TEST_P(UnopenableFile, IsSaidPlainlyAndNothingOnTheDiskChanges)
{
    const Unopenable &bad = GetParam();
    if (bad.needsPermissions) {
        // Comes before make(), which is what takes the permission away.
        VIRANDO_ONLY_WHERE_PERMISSIONS_APPLY();
    }
    const QStringList made = bad.make(dir.path());
    // make() may itself run the program once, so messages from that run are dropped; only the
    // start under test may speak.
    prompts.clear();
    // Taken after make(), so the bad file or folder is part of the state that must not change.
    const QMap<QString, QByteArray> before = treeOf(dir.path());

    ::testing::internal::CaptureStderr();
    bool started = false;
    {
        // The full disk lasts only for the start and ends with this block, before the log and the
        // tree are read.
        std::unique_ptr<support::FullDisk> full = bad.fullDisk ? std::make_unique<support::FullDisk>() : nullptr;
        started = startup.start(Today, dir.path());
    }
    const QString log = QString::fromStdString(::testing::internal::GetCapturedStderr());
    // Restored before the first ASSERT, which could leave the test early with a directory that
    // cannot be cleaned up.
    if (bad.needsPermissions)
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_FALSE(started);
    // Fatal because last() is read below and needs a message to be there; exactly one box may be
    // shown.
    ASSERT_EQ(prompts.messages().size(), 1u) << prompts.texts().join("\n").toStdString();
    const support::Message expected {
        bad.message(made), QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
    EXPECT_EQ(prompts.last(), expected);
    // The same phrase is searched for in both places: it must be missing from the box and present
    // in the captured error output.
    EXPECT_FALSE(prompts.last().text.contains(QLatin1String(bad.logged))) << "the technical reason stays out";
    EXPECT_TRUE(log.contains(QLatin1String(bad.logged))) << log.toStdString();
    EXPECT_EQ(treeOf(dir.path()), before) << "every file keeps its bytes and nothing is left behind";
    EXPECT_FALSE(startup.isRunning());
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_EQ(framework::app().database, nullptr);
    EXPECT_FALSE(framework::hasErrorHandler());
}

INSTANTIATE_TEST_SUITE_P(Shell, UnopenableFile, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<Unopenable> &info) { return std::string(info.param.name); });

} // namespace
} // namespace shelltest
