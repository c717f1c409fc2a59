// A report definition of our own (data/<table>.rpt): a title and the columns to print, one per line:
//   title=<text>
//   column=<field>;<header>;<width in characters>
// A file is someone's text: it is read within limits, and one beyond them is refused with the reason.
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
    // What a definition may hold; a page can show far less than this.
    static constexpr qint64 MaxFileBytes = 64 * 1024;
    static constexpr int MaxColumns = 100;
    static constexpr int MaxWidth = 254; // characters of one column
    static constexpr int MaxTitle = 254; // characters of the title
    static constexpr int MaxHeader = 100; // characters of a column's header
    static constexpr int MaxField = 128; // characters of a field name

    QString title;
    QList<ReportColumn> columns;

    // Reads a definition; false (and the reason) when the file cannot be read, goes beyond the limits or
    // holds no column.
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const;
};

} // namespace framework
