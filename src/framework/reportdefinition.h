// A report definition of our own (data/<table>.rpt): a title and the columns to print, one per line:
//   title=<text>
//   column=<field>;<header>;<width in characters>
#pragma once

#include <QList>
#include <QString>

namespace framework {

struct ReportColumn
{
    QString field;
    QString header;
    int width = 10;
};

class ReportDefinition
{
public:
    QString title;
    QList<ReportColumn> columns;

    // Reads a definition; false (and the reason) when the file cannot be read or holds no column.
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;
};

} // namespace framework
