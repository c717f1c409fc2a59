// The pick list of a register, sorted as a Russian reader expects (ё beside е, case aside).
#include "forms/picklist.h"

#include "clinic/collation.h"
#include "store/cursor.h"

#include <algorithm>

namespace forms {

NameList alphabeticalNames(const store::Cursor &table)
{
    const int codeField = table.fieldIndex(QStringLiteral("code"));
    const int nameField = table.fieldIndex(QStringLiteral("name"));
    NameList list;
    for (int i = 0; i < table.recordCount(); ++i)
        list.append({table.valueAt(i, nameField).toString().trimmed(), table.valueAt(i, codeField).toLongLong()});
    sortByName(list);
    return list;
}

void sortByName(NameList &list)
{
    const QCollator &collator = clinic::russianNames();
    std::stable_sort(list.begin(), list.end(),
        [&collator](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
}

} // namespace forms
