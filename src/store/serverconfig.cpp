// The server's connection string: read from data/server.conf or the command line, checked with libpq's parser.
#include "store/serverconfig.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <libpq-fe.h>

namespace store {
namespace {

// Returned from both password checks in connectionStringProblem: the scan of the keys and the look
// at libpq's parsed options.
const QString kPasswordRefused = QStringLiteral(
    "Пароль в строке подключения к серверу не допускается: программа не хранит паролей. Пароль спрашивается "
    "при входе на сервер или берется из файла ~/.pgpass.");

// Every parameter libpq knows.
QSet<QString> knownKeys()
{
    QSet<QString> keys;
    PQconninfoOption *defaults = PQconndefaults();
    // PQconndefaults gives null when memory runs out, so the loop tests the pointer first; the set
    // is then empty. Otherwise the array ends with an entry whose keyword is null.
    for (PQconninfoOption *o = defaults; o && o->keyword; ++o)
        keys.insert(QString::fromUtf8(o->keyword));
    PQconninfoFree(defaults);
    return keys;
}

// The keys of a key=value string, in order; nothing when it does not read as one (libpq then says why).
QStringList keysOf(const QString &conninfo)
{
    // One pass of the loop reads one key, an optional gap, the equals sign, another optional gap
    // and the value. "host = db password='a b'" gives host, password; the values are stepped over
    // and not kept.
    QStringList keys;
    const qsizetype n = conninfo.size();
    qsizetype i = 0;
    auto skipSpace = [&] {
        while (i < n && conninfo.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipSpace();
        if (i >= n)
            return keys;
        const qsizetype start = i;
        while (i < n && conninfo.at(i) != u'=' && !conninfo.at(i).isSpace())
            ++i;
        const QString key = conninfo.mid(start, i - start);
        skipSpace();
        // A word without an equals sign drops the keys already found too, so the caller's loop has
        // nothing to judge and PQconninfoParse words the error.
        if (i >= n || conninfo.at(i) != u'=' || key.isEmpty())
            return {};
        ++i;
        skipSpace();
        if (i < n && conninfo.at(i) == u'\'') {
            // A backslash takes the next character with it, so \' does not end the value. A
            // backslash at the very end moves i past n, which is why the tests use >= and not ==.
            for (++i; i < n && conninfo.at(i) != u'\''; ++i)
                if (conninfo.at(i) == u'\\')
                    ++i;
            if (i >= n)
                return {};
            ++i;
        } else {
            for (; i < n && !conninfo.at(i).isSpace(); ++i)
                if (conninfo.at(i) == u'\\')
                    ++i;
        }
        keys << key;
    }
}

} // namespace

QString serverConfigPath(const QString &workDir)
{
    return QDir(workDir).filePath(QStringLiteral("data/server.conf"));
}

QString connectionStringProblem(const QString &conninfo)
{
    const QString text = conninfo.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Строка подключения к серверу пуста.");
    const bool uri = text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
    if (!uri) {
        // The keys are looked at before libpq parses, so that these two mistakes get a message of
        // the program's own. The password test comes first because libpq knows that key and the
        // second test would let it through.
        const QSet<QString> known = knownKeys();
        for (const QString &key : keysOf(text)) {
            if (key == QLatin1String("password"))
                return kPasswordRefused;
            if (!known.contains(key))
                return QStringLiteral("В строке подключения к серверу неизвестный параметр «%1».").arg(key);
        }
    }
    char *why = nullptr;
    // Reads the string alone, without filling in defaults or the environment, so a value set in
    // the options below came from the string itself.
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &why);
    if (!options) {
        // The text is copied into a QString before PQfreemem releases the buffer it came from.
        const QString reason = why ? QString::fromUtf8(why).trimmed() : QString();
        PQfreemem(why);
        return QStringLiteral("Строка подключения к серверу не разобрана: %1").arg(reason);
    }
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val)
            password = true;
    PQconninfoFree(options);
    return password ? kPasswordRefused : QString();
}

ServerSetting chooseServer(const QString &workDir, const std::optional<QString> &commandLine)
{
    ServerSetting setting;
    // A given --server string settles the choice even when it is empty or wrong: the error is
    // reported and the file is not looked at.
    if (commandLine) {
        setting.source = ServerSetting::Source::CommandLine;
        setting.conninfo = commandLine->trimmed();
        if (const QString problem = connectionStringProblem(setting.conninfo); !problem.isEmpty())
            setting.error = problem + QStringLiteral("\nСтрока подключения задана параметром --server.");
        return setting;
    }
    const QString path = serverConfigPath(workDir);
    QFile file(path);
    // No file is not an error: the setting keeps Source::None and the database file is used.
    if (!file.exists())
        return setting;
    // Set before opening, so that an unreadable file counts as a named server with an error and
    // does not quietly fall back to the database file.
    setting.source = ServerSetting::Source::File;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setting.error = QStringLiteral("Файл data/server.conf не удалось прочитать: %1.").arg(file.errorString());
        return setting;
    }
    QStringList parts;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Only a # that begins the line, after blanks, makes a comment; one further along stays
        // part of the string.
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            parts << trimmed;
    }
    if (parts.isEmpty()) {
        setting.source = ServerSetting::Source::None;
        return setting;
    }
    // Lines are joined with a blank, which separates parameters: "host=db" and "dbname=main"
    // become "host=db dbname=main".
    setting.conninfo = parts.join(QLatin1Char(' '));
    if (const QString problem = connectionStringProblem(setting.conninfo); !problem.isEmpty())
        setting.error = problem + QStringLiteral("\nСтрока подключения записана в файле data/server.conf.");
    return setting;
}

} // namespace store
