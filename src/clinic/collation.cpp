// The shared collator of Russian names.
#include "clinic/collation.h"

#include <QLocale>

namespace clinic {

const QCollator &russianNames()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        // A collator sets itself up at its first comparison: done here, inside the guarded initialisation.
        c.compare(QStringLiteral("а"), QStringLiteral("б"));
        return c;
    }();
    return collator;
}

} // namespace clinic
