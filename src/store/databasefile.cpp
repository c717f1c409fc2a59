// The database's path looked at before the engine opens it, and the user's messages of a file that fails to open.
#include "store/databasefile.h"

#include "store/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace store::databasefile {

namespace {

// The first bytes of every database file the engine writes.
constexpr char Magic[] = "SQLite format 3";
constexpr int MagicSize = 16; // with its closing zero byte
constexpr int HeaderSize = 100;
// Enough of a file to tell text from binary data: a database header always holds zero bytes.
constexpr int SniffSize = 1024;

QString refused()
{
    return QStringLiteral("Программа не открыла его и ничего в него не записала.");
}

quint32 bigEndian32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The page size the header states; 0 when it states none the engine would write.
qint64 pageSize(const QByteArray &header)
{
    const quint16 stated = qFromBigEndian<quint16>(header.constData() + 16);
    if (stated == 1)
        return 65536;
    if (stated < 512 || stated > 32768 || (stated & (stated - 1)) != 0)
        return 0;
    return stated;
}

bool hasContent(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() && info.size() > 0;
}

Error damaged(const QString &path, const QString &message, const QString &detail)
{
    return Error(FileDamaged, message, QStringLiteral("open ") + path).withDetail(detail);
}

} // namespace

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool makeFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        return false;
    if (QDir().mkpath(folder))
        return true;
    // The nearest part of the folder's path that exists says why: a file in a folder's place, or a folder that
    // may not be written.
    QString existing = folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QString statement = QStringLiteral("mkpath ") + folder;
    if (QFileInfo::exists(existing) && !QFileInfo(existing).isDir()) {
        const QString why = existing == folder ? QStringLiteral("на ее месте находится файл")
                                               : QStringLiteral("%1 — это файл, а не папка").arg(nativePath(existing));
        throw Error(FileNotOpened,
            QStringLiteral("Папку базы данных %1 нельзя создать: %2. Программа ничего не записала. Переименуйте "
                           "этот файл или перенесите его в другое место и запустите Вирандо снова.")
                .arg(nativePath(folder), why),
            statement)
            .withDetail(QStringLiteral("%1 is not a directory").arg(existing));
    }
    throw Error(FileNotOpened,
        QStringLiteral("Папку базы данных %1 нельзя создать: в папке %2 программе запрещено создавать папки. "
                       "Программа ничего не записала. Разрешите запись в папку %2 или запустите Вирандо из папки, "
                       "в которой запись разрешена.")
            .arg(nativePath(folder), nativePath(existing)),
        statement)
        .withDetail(QStringLiteral("cannot create a directory in %1").arg(existing));
}

void refuseUnusable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const QString where = nativePath(path);
    if (info.isDir())
        throw Error(FileNotOpened,
            QStringLiteral("На месте файла базы данных %1 находится папка. Программа ничего не записала. "
                           "Переименуйте эту папку или перенесите ее в другое место и положите на ее место файл "
                           "базы данных из резервной копии; если файла не будет, Вирандо при запуске создаст новую, "
                           "пустую базу данных.")
                .arg(where),
            QStringLiteral("open ") + path)
            .withDetail(QStringLiteral("%1 is a directory").arg(path));
    if (info.size() == 0)
        // It may be a database that a broken copy or a full disk emptied: making a new one in its place would
        // hide the loss, so that is left to the user.
        throw Error(FileNotDatabase,
            QStringLiteral("Файл базы данных %1 пуст (0 байт): вероятно, его данные потеряны при копировании или "
                           "сбое диска. %2 Восстановите файл из резервной копии. Если нужно начать новую, пустую "
                           "базу данных, удалите этот файл: при следующем запуске Вирандо создаст ее.")
                .arg(where, refused()),
            QStringLiteral("open ") + path)
            .withDetail(QStringLiteral("%1 is empty").arg(path));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // what cannot be read is the engine's to report
    const QByteArray start = file.read(SniffSize);
    file.close();
    const QByteArray magic(Magic, MagicSize);
    if (!start.startsWith(magic)) {
        const QString detail = QStringLiteral("%1 does not start with a database header (first bytes: %2)")
                                   .arg(path, QString::fromLatin1(start.left(16).toHex(' ')));
        if (!start.contains('\0'))
            throw Error(FileNotDatabase,
                QStringLiteral("Файл %1 не является файлом базы данных: в нем текст. %2 Положите на его место файл "
                               "базы данных из резервной копии и запустите Вирандо снова.")
                    .arg(where, refused()),
                QStringLiteral("open ") + path)
                .withDetail(detail);
        throw damaged(path,
            QStringLiteral("Файл базы данных %1 поврежден: его заголовок не похож на заголовок базы данных, и "
                           "прочитать файл нельзя. %2 Восстановите файл из резервной копии и запустите Вирандо "
                           "снова.")
                .arg(where, refused()),
            detail);
    }
    if (start.size() < HeaderSize)
        throw damaged(path,
            QStringLiteral("Файл базы данных %1 поврежден: его заголовок не похож на заголовок базы данных, и "
                           "прочитать файл нельзя. %2 Восстановите файл из резервной копии и запустите Вирандо "
                           "снова.")
                .arg(where, refused()),
            QStringLiteral("%1 is %2 bytes, shorter than a database header").arg(path).arg(start.size()));

    // The size the header states counts only when the header says it is current; a journal or log beside the
    // file may still hold what its last write left unfinished, and the engine finishes that itself.
    const qint64 page = pageSize(start);
    const quint32 pages = bigEndian32(start, 28);
    const bool sizeCurrent = pages > 0 && bigEndian32(start, 24) == bigEndian32(start, 92);
    const bool unfinished = hasContent(path + QStringLiteral("-journal")) || hasContent(path + QStringLiteral("-wal"));
    if (page == 0 || !sizeCurrent || unfinished)
        return;
    const qint64 stated = page * qint64(pages);
    if (stated > info.size())
        throw damaged(path,
            QStringLiteral("Файл базы данных %1 поврежден: он короче, чем указано в его заголовке (%2 байт вместо "
                           "%3), — вероятно, он обрезан при копировании или сбое диска. %4 Восстановите файл из "
                           "резервной копии и запустите Вирандо снова.")
                .arg(where)
                .arg(info.size())
                .arg(stated)
                .arg(refused()),
            QStringLiteral("%1 is %2 bytes, its header states %3 pages of %4 bytes")
                .arg(path)
                .arg(info.size())
                .arg(pages)
                .arg(page));
}

QString damagedPastOpening(const QString &path)
{
    return QStringLiteral("Файл базы данных %1 поврежден так, что его нельзя открыть даже для чтения. Программа "
                          "ничего в него не записала. Восстановите файл из резервной копии и запустите Вирандо снова.")
        .arg(nativePath(path));
}

QString notOpened(const QString &path)
{
    return QStringLiteral("Файл базы данных %1 не удалось открыть. Программа ничего в него не записала. Проверьте, "
                          "что файл доступен программе, и запустите Вирандо снова.")
        .arg(nativePath(path));
}

QString noRoomToMake(const QString &path)
{
    return QStringLiteral("Файл базы данных %1 нельзя создать: на диске нет места. Программа ничего не оставила на "
                          "диске. Освободите место на диске и запустите Вирандо снова.")
        .arg(nativePath(path));
}

QString noRoomToOpen(const QString &path)
{
    return QStringLiteral("На диске с файлом базы данных %1 нет места. Программа ничего в него не записала. "
                          "Освободите место на диске и запустите Вирандо снова.")
        .arg(nativePath(path));
}

} // namespace store::databasefile
