// Telling the user that a stored value reads as no value of its field's type (another tool wrote '7 шт' in
// an integer, say): the control shows the field empty, and the user is told once per row and field of the
// cursor, whichever controls show it.
#pragma once

#include "store/schema.h"

#include <QString>

#include <functional>

class QObject;

namespace store {
class Cursor;
}

namespace framework {

// "В поле «Количество» таблицы patients_procedures записано «7 шт» — это не целое число. ..."
QString unreadableText(const QString &caption, const QString &table, const QString &stored, store::FieldType type);

// When the current row's field holds such a value and nobody was told of it yet, tells of it once the
// event that got here has finished (never from within a cursor's signal); `caption` names the field as the
// form shows it and is asked for then. The message goes with `context`.
void tellUnreadable(store::Cursor &cursor, int field, QObject *context, std::function<QString()> caption);

} // namespace framework
