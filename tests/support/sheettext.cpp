/*
 * Joins the captions and rows into one string, each ending in a newline; a group without rows
 * leaves its caption alone.
 */
#include "support/sheettext.h"

namespace support {

QString describeGroups(const QList<framework::SheetGroup> &groups)
{
    QString out;
    for (const framework::SheetGroup &g : groups) {
        out += g.caption + QLatin1Char('\n');
        for (const QStringList &row : g.rows)
            out += QStringLiteral("    ") + row.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    return out;
}

} // namespace support
