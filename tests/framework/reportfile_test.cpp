// Report files as someone may have left them: read within limits, and one beyond them refused with its reason
// before anything is laid out.
#include "formfixture.h"
#include "framework/dialogrunner.h"
#include "framework/reportdefinition.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using support::ScriptedPrompter;

// One case of the parameterised test: `name` becomes the test's suffix, and the path gets either
// `content` or whatever `place` puts there. When `place` is set, `content` is not called, which is
// why the later cases can pass nullptr for it.
struct HostileFile
{
    const char *name;
    std::function<QByteArray()> content;
    // The words after the fixed "could not read" prefix. The whole message is compared, so a
    // changed word or full stop fails the case.
    QString reason;
    // Puts something other than a file of that content at the report's path; true when it is there.
    std::function<bool(const QString &path)> place = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileFile. Without it a failing case would be printed as raw bytes.
void PrintTo(const HostileFile &c, std::ostream *os)
{
    *os << c.name;
}

bool fifo(const QString &path)
{
    // mkfifo also fails when something already stands at the path, so true means the pipe was made
    // just now.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool link(const QString &target, const QString &path)
{
    // QFile::link takes the existing target first and the new link's name second; swapped, the
    // link would be looked for at the wrong place.
    return QFile::link(target, path);
}

// A socket left bound at the path; the file stays when the socket is closed.
bool boundSocket(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    // Zeroed as a whole, so the bytes after the copied path end it and the copy below needs no
    // terminator.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Equal length is refused as well, since one byte must remain for the closing zero. A deep
    // temporary folder thus fails the case instead of binding a cut path.
    if (size_t(local.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, local.constData(), size_t(local.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // It is bind that creates the file; nothing listens or connects.
    const bool bound = s >= 0 && ::bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (s >= 0)
        ::close(s);
    return bound;
}

// The default line is a valid column, so columns(101) can be refused for the count alone. Cases
// about one bad line pass n = 1 and their own line.
QByteArray columns(int n, const QByteArray &line = "column=name;Имя;20\n")
{
    QByteArray out = "title=Владельцы\n";
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

class ReportFileTest : public fixture::FormTest, public ::testing::WithParamInterface<HostileFile>
{
protected:
    void placeReport(const HostileFile &c)
    {
        // ASSERT_TRUE leaves only the function it stands in, which has to return void; the test
        // body goes on after it.
        if (c.place)
            ASSERT_TRUE(c.place(dir.filePath("data/owners.rpt"))) << c.name;
        else
            writeReport(c.content());
    }

    void writeReport(const QByteArray &content)
    {
        // The file is closed, and its buffer flushed, when f goes out of scope, before the form is
        // asked to print.
        QFile f(dir.filePath("data/owners.rpt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

TEST_P(ReportFileTest, IsRefusedWithItsReasonAndNothingIsLaidOut)
{
    storeOwners({"Аа", "Бб"});
    placeReport(GetParam());
    ScriptedPrompter prompts;
    open();
    // A preview is itself the failure here. The handler still returns a result, so the click comes
    // back and the messages can be checked.
    framework::DialogRunner::setHandler([](QDialog &d) {
        ADD_FAILURE() << "no preview expected: " << d.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    click(bar().cmdPrint);
    // Comparing the whole list also shows that the user is told once.
    EXPECT_EQ(prompts.texts(), QStringList {"Не удалось прочитать отчет owners.rpt: " + GetParam().reason});
    EXPECT_EQ(prompts.last().title, "Внимание!");
}

// Each case breaks one limit while staying inside those tested before it. 10000 lines of 12 bytes
// make 120000, past 64 KB, so the size is named and not the columns; 101 lines of 22 bytes stay
// far below it. 268435456 fits a 32-bit integer and the 23-digit width fits no 64-bit one, yet
// both get the reason that 255 gets. The long title and header use a two-byte letter, and a column
// with no field name does not count as a column.
INSTANTIATE_TEST_SUITE_P(Framework, ReportFileTest,
    ::testing::Values(
        HostileFile {"tenThousandColumns", [] { return columns(10000, "column=name\n"); }, "Файл больше 64 КБ."},
        HostileFile {"titleOfEightMegabytes", [] { return "title=" + QByteArray(8 << 20, 'x') + "\ncolumn=name\n"; },
            "Файл больше 64 КБ."},
        HostileFile {"columnsPastTheLimit", [] { return columns(101); }, "В отчете больше 100 столбцов."},
        HostileFile {"widthOverflowingAnInteger", [] { return columns(1, "column=name;Имя;268435456\n"); },
            "Ширина столбца name больше 254 знаков."},
        HostileFile {"widthPastAnyNumber", [] { return columns(1, "column=name;Имя;99999999999999999999999\n"); },
            "Ширина столбца name больше 254 знаков."},
        HostileFile {"widthOneOverTheLimit", [] { return columns(1, "column=name;Имя;255\n"); },
            "Ширина столбца name больше 254 знаков."},
        HostileFile {"longTitle", [] { return "title=" + QString(255, QChar(0x0416)).toUtf8() + "\ncolumn=name\n"; },
            "Заголовок отчета длиннее 254 знаков."},
        HostileFile {"longHeader", [] { return "column=name;" + QString(101, QChar(0x0416)).toUtf8() + ";10\n"; },
            "Заголовок столбца name длиннее 100 знаков."},
        HostileFile {"longFieldName", [] { return "column=" + QByteArray(129, 'f') + ";x;10\n"; },
            "Имя поля длиннее 128 знаков."},
        HostileFile {"noColumnAtAll", [] { return QByteArray("title=Пусто\ncolumn=;x;3\n"); },
            "В отчете нет ни одного столбца."},
        // Nothing ever writes to the pipe: reading it would wait for good.
        HostileFile {"namedPipe", nullptr, "Это не обычный файл, а именованный канал.", fifo},
        HostileFile {"linkToANamedPipe", nullptr, "Это не обычный файл, а именованный канал.",
            [](const QString &path) { return fifo(path + ".fifo") && link(path + ".fifo", path); }},
        HostileFile {"folder", nullptr, "Это не обычный файл, а папка.",
            [](const QString &path) { return QDir().mkpath(path); }},
        // Endless zeros, read as they come, would pass for a file beyond the limit.
        HostileFile {"linkToADevice", nullptr, "Это не обычный файл, а устройство.",
            [](const QString &path) { return link("/dev/zero", path); }},
        HostileFile {"socket", nullptr, "Это не обычный файл, а сокет.", boundSocket}),
    [](const ::testing::TestParamInfo<HostileFile> &info) { return std::string(info.param.name); });

// A fixture of its own, because ReportFileTest expects a parameter, which TEST_F does not supply.
class ReportLimitsTest : public fixture::FormTest
{
};

TEST_F(ReportLimitsTest, AFileAtEveryLimitIsPreviewed)
{
    storeOwners({"Аа", "Бб"});
    // The letter takes two bytes in UTF-8, so the test fails if a limit is counted in bytes. With
    // the limits named in the refusals above, the file is 515 bytes of title and 100 lines of 217,
    // 22215 in all, within 64 KB.
    QByteArray content = "title=" + QString(framework::ReportDefinition::MaxTitle, QChar(0x0416)).toUtf8() + '\n';
    for (int i = 0; i < framework::ReportDefinition::MaxColumns; ++i)
        content += "column=name;" + QString(framework::ReportDefinition::MaxHeader, QChar(0x0418)).toUtf8() + ";"
            + QByteArray::number(framework::ReportDefinition::MaxWidth) + '\n';
    {
        // The inner block closes the file before the form opens.
        QFile f(dir.filePath("data/owners.rpt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ScriptedPrompter prompts;
    open();
    int painted = 0;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(&d);
        // EXPECT and not ASSERT: ASSERT returns without a value, which a lambda returning int does
        // not allow.
        EXPECT_NE(preview, nullptr);
        // A PDF printer needs no device. The dialog is not run; the handler emits its paint
        // signal, and the slot connected by the form draws.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("out.pdf"));
        // Connected after the form's own slot, this one only counts the signal. That something was
        // drawn is shown by the file's size below.
        QObject::connect(preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter *) { ++painted; });
        emit preview->paintRequested(&printer);
        return int(QDialog::Accepted);
    });
    click(bar().cmdPrint);
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(painted, 1);
    // QFileInfo gives 0 for a missing file too, so this covers a file not written as well as an
    // empty one.
    EXPECT_GT(QFileInfo(dir.filePath("out.pdf")).size(), 0);
}

} // namespace
