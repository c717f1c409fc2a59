// Reading and writing report definitions.
#include "framework/reportdefinition.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace framework {

// Reads and writes a report's title and columns as UTF-8 text. load gathers everything in local
// variables and assigns title and columns only at its end, so a refused file leaves the object as
// it was. The first limit exceeded ends the reading with a reason, while lines with neither known
// prefix are passed over. save writes through QSaveFile, so an existing file is replaced only when
// the commit succeeds.
bool ReportDefinition::load(const QString &path, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(file.errorString());
    // Nothing is read of a file beyond the limit, whatever one of its lines holds.
    if (file.size() > MaxFileBytes)
        return fail(QStringLiteral("Файл больше %1 КБ.").arg(MaxFileBytes / 1024));
    // One byte more than the limit is asked for, so that a file which grew after the size check is
    // still noticed: 65537 bytes read means it is too big.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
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
            // The field name stands in only when the second part is absent: "column=qty" gives the
            // header "qty", but "column=qty;;5" gives an empty one.
            c.header = parts.value(1, c.field);
            if (c.header.size() > MaxHeader)
                return fail(QStringLiteral("Заголовок столбца %1 длиннее %2 знаков.").arg(c.field).arg(MaxHeader));
            // A width that is no number keeps the usual one; a number beyond the limit is refused.
            const QString widthText = parts.value(2).trimmed();
            bool ok = false;
            const qlonglong width = widthText.toLongLong(&ok);
            // The conversion fails both for text and for a number too large for 64 bits, and this
            // tells them apart: "99999999999999999999" is all digits and is refused, "abc" is not
            // and falls back to 10.
            const bool digits = !widthText.isEmpty()
                && std::all_of(widthText.cbegin(), widthText.cend(), [](QChar ch) { return ch.isDigit(); });
            if ((ok && width > MaxWidth) || (!ok && digits))
                return fail(QStringLiteral("Ширина столбца %1 больше %2 знаков.").arg(c.field).arg(MaxWidth));
            // Zero and negative widths are not refused but become 10 as well.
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
