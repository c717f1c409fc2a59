// Reading and writing report definitions.
#include "framework/reportdefinition.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace framework {

bool ReportDefinition::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    title.clear();
    columns.clear();
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("title="))) {
            title = line.mid(6);
        } else if (line.startsWith(QLatin1String("column="))) {
            const QStringList parts = line.mid(7).split(QLatin1Char(';'));
            ReportColumn c;
            c.field = parts.value(0).trimmed();
            c.header = parts.value(1, c.field);
            bool ok = false;
            const int width = parts.value(2).toInt(&ok);
            c.width = ok && width > 0 ? width : 10;
            if (!c.field.isEmpty())
                columns.append(c);
        }
    }
    if (columns.isEmpty()) {
        if (error)
            *error = QStringLiteral("В отчете нет ни одного столбца.");
        return false;
    }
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
    out << "title=" << QString(title).remove(QLatin1Char('\n')) << '\n';
    for (const ReportColumn &c : columns)
        out << "column=" << c.field << ';' << QString(c.header).remove(QLatin1Char(';')) << ';' << c.width << '\n';
    out.flush();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace framework
