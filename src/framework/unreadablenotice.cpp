// The text of an unreadable stored value and the rows and fields of each cursor told of already.
#include "framework/unreadablenotice.h"

#include "framework/prompter.h"
#include "store/cursor.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

namespace framework {

namespace {

// What was told of one cursor's rows; it lives as the cursor's child and goes with it.
class Told : public QObject
{
public:
    // The object name is what toldOf looks the record up by, so no other direct child of the
    // cursor may carry it.
    explicit Told(store::Cursor &cursor) : QObject(&cursor) { setObjectName(QStringLiteral("unreadableTold")); }
    QList<QPair<store::Bookmark, int>> rows; // row and field; few or none
};

// Makes the record on first use. The cursor owns it as its parent, so callers must not delete it
// or keep the reference longer than the cursor.
Told &toldOf(store::Cursor &cursor)
{
    if (auto *told = cursor.findChild<Told *>(QStringLiteral("unreadableTold"), Qt::FindDirectChildrenOnly))
        return *told;
    return *new Told(cursor);
}

QString typeWords(store::FieldType type)
{
    switch (type) {
    case store::FieldType::Integer:
        return QStringLiteral("целое число");
    case store::FieldType::Real:
        return QStringLiteral("число");
    case store::FieldType::Date:
        return QStringLiteral("дата");
    case store::FieldType::DateTime:
        return QStringLiteral("дата и время");
    case store::FieldType::Logical:
        return QStringLiteral("логическое значение");
    case store::FieldType::Text:
        break;
    }
    return QStringLiteral("текст");
}

} // namespace

QString unreadableText(const QString &caption, const QString &table, const QString &stored, store::FieldType type)
{
    // The four texts go in with one arg call, so a stored text that itself contains "%1" is shown
    // as it is and not filled in.
    return QStringLiteral("В поле «%1» таблицы %2 записано «%3» — это не %4. Поле показано пустым; "
                          "записанное останется, если поле не менять.")
        .arg(caption, table, stored, typeWords(type));
}

void tellUnreadable(store::Cursor &cursor, int field, QObject *context, std::function<QString()> caption)
{
    const QString stored = cursor.unreadableStored(field);
    if (stored.isEmpty())
        return;
    const store::Bookmark row = cursor.bookmark();
    if (!row.isValid())
        return;
    Told &told = toldOf(cursor);
    const QPair<store::Bookmark, int> key {row, field};
    if (told.rows.contains(key))
        return;
    // Noted before the message is shown, so a second control showing the same field stays quiet
    // even while the first message is still waiting.
    told.rows.append(key);
    const QString table = cursor.tableName();
    const store::FieldType type = cursor.field(field).type;
    // The table name, stored text and type are copied now because the cursor may have moved by the
    // time the timer fires. If the context is destroyed first, no message appears, yet the pair
    // stays noted.
    QTimer::singleShot(0, context, [caption = std::move(caption), table, stored, type] {
        prompter().ask(
            unreadableText(caption(), table, stored, type), QStringLiteral("Внимание!"), Buttons::Ok, Icon::Warning);
    });
}

} // namespace framework
