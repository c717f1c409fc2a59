// Reading and writing report definitions.
#include "framework/reportdefinition.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framework {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a path that is not a regular file is no report file.
QString notRegular(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("Это не обычный файл, а именованный канал.");
    if (S_ISDIR(mode))
        return QStringLiteral("Это не обычный файл, а папка.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("Это не обычный файл, а устройство.");
    if (S_ISSOCK(mode))
        return QStringLiteral("Это не обычный файл, а сокет.");
    return QStringLiteral("Это не обычный файл.");
}

// Up to limit bytes of an open file; false with errno on a failed read.
bool readUpTo(int fd, qint64 limit, QByteArray *bytes)
{
    bytes->resize(limit);
    qint64 done = 0;
    while (done < limit) {
        const ssize_t got = ::read(fd, bytes->data() + done, size_t(limit - done));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += got;
    }
    bytes->resize(done);
    return true;
}

} // namespace

bool ReportDefinition::load(const QString &path, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Only a regular file is read: a pipe, a device or a folder (a link to one as well) would hang the reading
    // or hold no text. It is looked at before the open, which then cannot wait, and again on the open descriptor,
    // so that nothing swapped in between is read either.
    const QByteArray local = QFile::encodeName(path);
    struct stat seen = {};
    if (::stat(local.constData(), &seen) != 0)
        return fail(systemError(errno));
    if (!S_ISREG(seen.st_mode))
        return fail(notRegular(seen.st_mode));
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(systemError(errno));
    const auto closing = [fd](const QString &reason) {
        ::close(fd);
        return reason;
    };
    if (::fstat(fd, &seen) != 0)
        return fail(closing(systemError(errno)));
    if (!S_ISREG(seen.st_mode))
        return fail(closing(notRegular(seen.st_mode)));
    // Nothing is read of a file beyond the limit, whatever one of its lines holds.
    if (seen.st_size > MaxFileBytes)
        return fail(closing(QStringLiteral("Файл больше %1 КБ.").arg(MaxFileBytes / 1024)));
    QByteArray bytes;
    if (!readUpTo(fd, MaxFileBytes + 1, &bytes))
        return fail(closing(systemError(errno)));
    ::close(fd);
    if (bytes.size() > MaxFileBytes)
        return fail(QStringLiteral("Файл больше %1 КБ.").arg(MaxFileBytes / 1024));

    QString readTitle;
    QList<ReportColumn> readColumns;
    QTextStream in(bytes);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("title="))) {
            readTitle = line.mid(6);
            if (readTitle.size() > MaxTitle)
                return fail(QStringLiteral("Заголовок отчета длиннее %1 знаков.").arg(MaxTitle));
        } else if (line.startsWith(QLatin1String("column="))) {
            const QStringList parts = line.mid(7).split(QLatin1Char(';'));
            ReportColumn c;
            c.field = parts.value(0).trimmed();
            if (c.field.isEmpty())
                continue;
            if (readColumns.size() == MaxColumns)
                return fail(QStringLiteral("В отчете больше %1 столбцов.").arg(MaxColumns));
            if (c.field.size() > MaxField)
                return fail(QStringLiteral("Имя поля длиннее %1 знаков.").arg(MaxField));
            c.header = parts.value(1, c.field);
            if (c.header.size() > MaxHeader)
                return fail(QStringLiteral("Заголовок столбца %1 длиннее %2 знаков.").arg(c.field).arg(MaxHeader));
            // A width that is no number keeps the usual one; a number beyond the limit is refused.
            const QString widthText = parts.value(2).trimmed();
            bool ok = false;
            const qlonglong width = widthText.toLongLong(&ok);
            const bool digits = !widthText.isEmpty()
                && std::all_of(widthText.cbegin(), widthText.cend(), [](QChar ch) { return ch.isDigit(); });
            if ((ok && width > MaxWidth) || (!ok && digits))
                return fail(QStringLiteral("Ширина столбца %1 больше %2 знаков.").arg(c.field).arg(MaxWidth));
            c.width = ok && width > 0 ? int(width) : 10;
            readColumns.append(c);
        }
    }
    if (readColumns.isEmpty())
        return fail(QStringLiteral("В отчете нет ни одного столбца."));
    title = readTitle;
    columns = readColumns;
    return true;
}

bool ReportDefinition::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // A line break within the title would end its line early, and load would lose the rest.
    out << "title=" << QString(title).remove(QLatin1Char('\n')) << '\n';
    // load splits at semicolons, so one inside a header would push the width out of third place;
    // "a;b" is written as "ab".
    for (const ReportColumn &c : columns)
        out << "column=" << c.field << ';' << QString(c.header).remove(QLatin1Char(';')) << ';' << c.width << '\n';
    // The stream holds text in its own buffer, which has to reach the file before the commit or
    // the end of the report would be missing.
    out.flush();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace framework
