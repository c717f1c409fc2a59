// Adding records: the key dialog, the add-option dialog over the grid's relation, and the uniqueness check.
#include "framework/recordadder.h"

#include "framework/addkeyform.h"
#include "framework/addoptionrunner.h"
#include "framework/dialogrunner.h"
#include "framework/prompter.h"
#include "store/datasession.h"

namespace framework {

namespace {

const QString attention = QStringLiteral("Внимание!");

// Kinds of values for telling whether two linking keys agree in type.
enum class KeyType
{
    // Two undefined kinds compare as equal, so they count as agreeing.
    Undefined,
    Number,
    Text,
    Date,
    DateTime,
    Logical
};

// Integer and Real share one kind, so an integer key linked to a real one agrees.
KeyType keyTypeOf(store::FieldType t)
{
    switch (t) {
    case store::FieldType::Integer:
    case store::FieldType::Real:
        return KeyType::Number;
    case store::FieldType::Text:
        return KeyType::Text;
    case store::FieldType::Date:
        return KeyType::Date;
    case store::FieldType::DateTime:
        return KeyType::DateTime;
    case store::FieldType::Logical:
        return KeyType::Logical;
    }
    return KeyType::Undefined;
}

// Must sort values into the same kinds as the field overload, because addWithGrid compares the
// results of the two with each other.
KeyType keyTypeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return KeyType::Number;
    case QMetaType::QString:
        return KeyType::Text;
    case QMetaType::QDate:
        return KeyType::Date;
    case QMetaType::QDateTime:
        return KeyType::DateTime;
    case QMetaType::Bool:
        return KeyType::Logical;
    default:
        return KeyType::Undefined;
    }
}

// The primary index of a table: its first unique index.
const store::IndexDef *primaryIndex(const store::TableDef &def)
{
    // The order of the definition decides: with several unique indexes the first one wins, and a
    // table without one gives nullptr.
    for (const store::IndexDef &i : def.indexes) {
        if (i.unique)
            return &i;
    }
    return nullptr;
}

bool hasTag(store::DataSession &s, const store::Cursor &c, const QString &name)
{
    for (const store::Tag &t : s.database().tags(c.tableName())) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The key expression of a tag: the fields of the index of that name, or the field the tag is named after.
QString tagExpression(const store::Cursor &c, const QString &tag)
{
    // An index over fields a and b gives "a+b", and a tag matching neither an index nor a field
    // comes back in brackets. isExpression recognises both forms, so callers never take them for a
    // field name.
    for (const store::IndexDef &i : c.definition().indexes) {
        if (i.name.compare(tag, Qt::CaseInsensitive) == 0)
            return i.fields.join(QLatin1Char('+'));
    }
    if (c.fieldIndex(tag) >= 0)
        return c.field(c.fieldIndex(tag)).name;
    return QStringLiteral("(") + tag + QStringLiteral(")");
}

bool isExpression(const QString &key)
{
    // An empty key counts as no expression, so callers test for emptiness separately.
    return key.contains(QLatin1Char('(')) || key.contains(QLatin1Char('+'));
}

} // namespace

RecordAdder::RecordAdder(store::DataSession &session, Prompter &prompter, QWidget *dialogParent)
    : m_session(session), m_prompter(prompter), m_dialogParent(dialogParent)
{
}

// The record is appended in every case; the checks after that only decide whether the key value is
// written or the field stays as append() left it.
void RecordAdder::insertRecord(store::Cursor &cursor, const QString &keyField, const QVariant &keyValue)
{
    cursor.append();
    // A register's code is the store's to give: a key value is never written over it.
    if (keyField.isEmpty() || cursor.fieldIndex(keyField) < 0)
        return;
    if (cursor.definition().assignsCode && keyField.compare(QLatin1String("code"), Qt::CaseInsensitive) == 0)
        return;
    cursor.setValue(keyField, keyValue);
}

// Returns true once a record has been appended, false when the key dialog ended with anything but
// action 1.
bool RecordAdder::addWithoutGrid(store::Cursor &c, bool promptKey)
{
    if (c.buffering() != store::Buffering::None && !promptKey) {
        insertRecord(c, {}, {});
        return true;
    }
    const store::IndexDef *primary = primaryIndex(c.definition());
    // With no unique index, or no tag of its name in the database, there is no key to ask for, so
    // a record without a key value is added.
    if (!primary || !hasTag(m_session, c, primary->name)) {
        insertRecord(c, {}, {});
        return true;
    }
    const QString key = tagExpression(c, primary->name);
    const QVariant current = isExpression(key) ? QVariant(QString()) : c.value(key);
    addkeyform::RetValue ret;
    {
        // The dialog writes its outcome through the pointer to ret, which is therefore declared
        // outside this block and read after the dialog is gone.
        addkeyform dialog(key, current, &ret, m_dialogParent);
        DialogRunner::run(dialog);
    }
    if (ret.nBtnAction != 1)
        return false;
    // A value entered for an expression key has no single field to go to, so the record is added
    // without it.
    insertRecord(c, isExpression(key) ? QString() : key, ret.cKeyValue);
    return true;
}

// Compares the cursor's current row with every other visible row, once per unique index, and
// throws UniqueIndexViolated naming the first index that clashes. Without a current visible row it
// checks nothing.
void RecordAdder::checkUnique(store::Cursor &c)
{
    c.recordCount(); // settles the visible rows, the new row among them
    const int self = c.visibleOrdinal();
    if (self < 0)
        return;
    for (const store::IndexDef &index : c.definition().indexes) {
        if (!index.unique)
            continue;
        QList<int> fields;
        for (const QString &f : index.fields)
            fields.append(c.fieldIndex(f));
        for (int row = 0; row < c.recordCount(); ++row) {
            if (row == self)
                continue;
            bool same = true;
            // All fields of the index must match: for an index over two fields, (1, 2) and (1, 3)
            // do not clash.
            for (int f : std::as_const(fields))
                same = same && c.valueAt(row, f) == c.valueAt(self, f);
            if (same)
                throw store::Error(store::UniqueIndexViolated, store::errorMessage(store::UniqueIndexViolated),
                    QStringLiteral("INDEX %1").arg(index.name));
        }
    }
}

// Works out the two linking keys, lets the runner ask what to add, then appends to the parent, the
// child or both. False means nothing was added: a table is not open, the user declined, or there
// was no runner. A uniqueness clash or a failed move leaves as an exception.
bool RecordAdder::addWithGrid(store::Cursor &current, const GridLink &link, const RunnerFactory &makeRunner)
{
    store::DataSession &s = m_session;
    if (!s.isOpen(link.parentAlias) || !s.isOpen(link.childAlias))
        return false;
    store::Cursor &parent = s.cursor(link.parentAlias);
    store::Cursor &child = s.cursor(link.childAlias);

    // The child's key: the field of its linking tag, unless that is an expression.
    QString childKey;
    bool childPrimary = false;
    KeyType childType = KeyType::Undefined;
    // Tells "type unknown, do not compare" from "type undefined, compare". An expression tag
    // leaves it false, so the keys cannot disagree; a tag missing from the table sets it, so any
    // known parent type disagrees.
    bool childTypeTaken = false;
    if (link.childTag.isEmpty()) {
        // No child tag is known: no type is taken, so the keys cannot disagree.
    } else if (hasTag(s, child, link.childTag)) {
        const QString expression = tagExpression(child, link.childTag);
        const store::IndexDef *primary = primaryIndex(child.definition());
        childPrimary = primary && primary->name.compare(link.childTag, Qt::CaseInsensitive) == 0;
        if (!isExpression(expression)) {
            childKey = expression;
            childType = keyTypeOf(child.field(child.fieldIndex(childKey)).type);
            childTypeTaken = true;
        }
    } else {
        childTypeTaken = true; // no tag of that name: the type counts as undefined
    }

    s.select(current.alias());
    KeyType parentType = KeyType::Undefined;
    QVariant parentKeyValue;
    // A named parent field takes precedence; the link's function is used only when the parent has
    // no such field and stands on a visible row. Record numbers start at 1 and row positions at 0,
    // so record 5 is passed as row 4.
    if (!link.parentKeyField.isEmpty() && parent.fieldIndex(link.parentKeyField) >= 0) {
        parentType = keyTypeOf(parent.field(parent.fieldIndex(link.parentKeyField)).type);
        parentKeyValue = parent.value(link.parentKeyField);
    } else if (link.parentKey && parent.visibleOrdinal() >= 0) {
        parentKeyValue = link.parentKey(store::RowView(parent, parent.recNo() - 1));
        parentType = keyTypeOf(parentKeyValue);
    }
    // A text child key against an integer parent key disagrees; an integer against a real one does
    // not, both being numbers.
    const bool disagree = childTypeTaken && childType != parentType;

    const QString questionEnd = QStringLiteral(" Хотите ли вы добавить новую запись в родительскую таблицу?");
    // Keys of different kinds cannot carry one value across, so the runner is skipped and only a
    // parent record without a key value is offered.
    if (disagree) {
        const Answer a = m_prompter.ask(
            QStringLiteral("Поля, связывающие родительскую и дочернюю таблицы, имеют разный тип данных.") + questionEnd,
            attention, Buttons::YesNo, Icon::Question);
        if (a != Answer::Yes)
            return false;
        s.select(parent.alias());
        insertRecord(parent, {}, {});
        return true;
    }

    // A parent key that is an expression gives the new parent no key value.
    const QString keyField = isExpression(link.parentKeyField) ? QString() : link.parentKeyField;
    // An empty factory and a factory that returns nullptr both end in the message below.
    std::unique_ptr<addoptionrunner> runner = makeRunner ? makeRunner() : nullptr;
    if (!runner) {
        m_prompter.ask(QStringLiteral("Невозможно создать класс формы 'Добавить запись'. Проверьте библиотеку классов "
                                      "программы или переустановите ее."),
            attention);
        return false;
    }
    runner->ChildPrimaryKey = childPrimary;
    runner->UpdatableParentKey = true;
    runner->NoSendUpdates = false;
    runner->KeyField = keyField;
    runner->KeyValue = keyField.isEmpty() ? QVariant(QString()) : parentKeyValue;
    runner->RunAddForm();
    // AddOption 0 adds nothing, 1 adds the parent, 2 the child, 3 both.
    if (runner->AddOption == 0)
        return false;
    s.select(parent.alias());
    QVariant keyValue = runner->KeyValue;
    if (keyValue.typeId() == QMetaType::QString) {
        QString t = keyValue.toString();
        // Only trailing spaces go: "AB  " becomes "AB", while leading ones stay part of the key.
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        keyValue = t;
    }

    // Rows by identity: a re-read on the way (another workstation's commit) moves record numbers.
    const store::Bookmark firstRow = parent.bookmark();
    const int option = runner->AddOption;
    if (option == 1 || option == 3)
        insertRecord(parent, keyField, keyValue);
    // For option 2 nothing was inserted, so this is the same row as firstRow; for option 3 it is
    // the new parent.
    const store::Bookmark secondRow = parent.bookmark();
    if (option == 2 || option == 3) {
        try {
            if (option == 3)
                checkUnique(parent); // leaving the new parent checks its unique keys
            // Steps off the new parent to the row the user came from, or to the top when that row
            // is gone.
            if (!firstRow.isValid() || !parent.goTo(firstRow))
                parent.goTop();
        } catch (const store::Error &e) {
            // A duplicate key takes the new parent back before the error goes on to the caller;
            // the child has not been appended yet.
            if (e.number() == store::UniqueIndexViolated)
                parent.revert();
            throw;
        }
        // The child must be added with its parent current, so failing to return to that row stops
        // here, before the child is touched.
        if (const store::Result r = parent.goTo(secondRow); !r)
            throw store::Error(r);
        s.select(child.alias());
        // The key is written only if its kind fits the child's field: a text value for a numeric
        // key still adds the child, but without a key value.
        const bool typed = !childKey.isEmpty() && keyTypeOf(keyValue) == childType;
        insertRecord(child, typed ? childKey : QString(), keyValue);
        // Every path that adds a record leaves the parent selected.
        s.select(parent.alias());
    }
    return true;
}

} // namespace framework
