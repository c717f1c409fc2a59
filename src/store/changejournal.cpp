/*
 * Turns row changes into rows of store_journal and reads them back as entries. For each commit,
 * begin() fixes the time, write() queues a row in m_pending for each change, and flush() hands the
 * queue to the table store in one insertMany() call; no entry reaches the store before that.
 * Reading goes the other way: entries() and entriesOfKey() build bounds, readEntries() fetches the
 * rows, and entryOf() decodes them. The positions in Field tie both directions together.
 */
#include "store/changejournal.h"

#include "store/codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

namespace store {

namespace {

// These positions index the values read and the bounds, so their order has to match the fields in
// makeTable() and the value list in insertEntry(); moving one alone would put values under the
// wrong field.
enum Field
{
    At,
    Login,
    Workstation,
    TableName,
    Record,
    Action,
    Fields,
    Key1,
    Key2
};

TableDef makeTable()
{
    TableDef t;
    t.name = QStringLiteral("store_journal");
    t.fields = {FieldDef::dateTime(QStringLiteral("at")), FieldDef::text(QStringLiteral("login"), 0),
        FieldDef::text(QStringLiteral("workstation"), 0), FieldDef::text(QStringLiteral("tablename"), 0),
        FieldDef::integer(QStringLiteral("record")), FieldDef::text(QStringLiteral("action"), 0),
        FieldDef::text(QStringLiteral("fields"), 0), FieldDef::text(QStringLiteral("key1"), 0),
        FieldDef::text(QStringLiteral("key2"), 0)};
    t.indexes = {{QStringLiteral("store_journal_row"), {QStringLiteral("tablename"), QStringLiteral("record")}, false},
        {QStringLiteral("store_journal_at"), {QStringLiteral("at")}, false},
        {QStringLiteral("store_journal_key1"), {QStringLiteral("tablename"), QStringLiteral("key1")}, false},
        {QStringLiteral("store_journal_key2"), {QStringLiteral("tablename"), QStringLiteral("key2")}, false}};
    t.logged = false;
    return t;
}

// Null stays apart from an empty text. Types not listed, booleans among them, go in as their text
// and come back from variantOf() as strings.
QJsonValue jsonOf(const QVariant &stored)
{
    if (stored.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (stored.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QJsonValue(stored.toLongLong());
    case QMetaType::Double:
        return QJsonValue(stored.toDouble());
    default:
        return QJsonValue(stored.toString());
    }
}

QVariant variantOf(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    if (value.isDouble()) {
        const double d = value.toDouble();
        // toInteger() gives 0 for a number with a fraction, so 2.5 fails the comparison and stays
        // a double, while 3.0 comes back as the integer 3. Large integers keep every digit, since
        // n is read from the JSON value and not from d.
        const qint64 n = value.toInteger();
        return double(n) == d ? QVariant(n) : QVariant(d);
    }
    return QVariant(value.toString());
}

} // namespace

const TableDef &ChangeJournal::table()
{
    static const TableDef def = makeTable();
    return def;
}

QString ChangeJournal::actionName(JournalAction action)
{
    switch (action) {
    case JournalAction::Insert:
        return QStringLiteral("insert");
    case JournalAction::Update:
        return QStringLiteral("update");
    case JournalAction::Delete:
        return QStringLiteral("delete");
    }
    return {};
}

// Leaves *action as it was when no name matches, so entryOf() then keeps JournalEntry's default,
// Insert.
bool ChangeJournal::actionOf(const QString &name, JournalAction *action)
{
    for (JournalAction a : {JournalAction::Insert, JournalAction::Update, JournalAction::Delete}) {
        if (actionName(a) == name) {
            *action = a;
            return true;
        }
    }
    return false;
}

// Each field becomes a triple of name, before and after: an inserted qty of 5 gives
// [["qty",null,5]].
QString ChangeJournal::fieldsText(const QVector<JournalField> &fields)
{
    QJsonArray list;
    for (const JournalField &f : fields)
        list.append(QJsonArray {f.field, jsonOf(f.before), jsonOf(f.after)});
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QVector<JournalField> ChangeJournal::fieldsOf(const QString &text)
{
    QVector<JournalField> fields;
    const QJsonArray list = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &v : list) {
        const QJsonArray f = v.toArray();
        fields.append({f.at(0).toString(), variantOf(f.at(1)), variantOf(f.at(2))});
    }
    return fields;
}

JournalEntry ChangeJournal::entryOf(const QVector<QVariant> &values)
{
    JournalEntry e;
    e.at = values.value(At).toDateTime();
    e.writer = {values.value(Login).toString(), values.value(Workstation).toString()};
    e.table = values.value(TableName).toString();
    e.row = values.value(Record).toLongLong();
    actionOf(values.value(Action).toString(), &e.action);
    e.fields = fieldsOf(values.value(Fields).toString());
    return e;
}

namespace {

// The entries of the journal's rows within `bounds` (all of them without), in the order they were written.
QVector<JournalEntry> readEntries(Engine &engine, const StoredBounds *bounds)
{
    const std::unique_ptr<TableStore> store = engine.table(ChangeJournal::table(), TableScope::Stored);
    const std::unique_ptr<StoredRows> rows = store->read(bounds);
    const int count = int(ChangeJournal::table().fields.size());
    QVector<JournalEntry> out;
    while (rows->next()) {
        QVector<QVariant> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values << rows->value(i, nullptr);
        out.append(ChangeJournal::entryOf(values));
        out.last().id = rows->identity();
    }
    return out;
}

} // namespace

QVector<JournalEntry> ChangeJournal::entries(Engine &engine, const QString &table, RowId row)
{
    StoredBounds bounds;
    // A row counts only together with a table: without one, the bounds stay unused and the whole
    // journal is read. Row 0 means every row of the table.
    if (!table.isEmpty()) {
        bounds.fields = {TableName};
        bounds.equal = {table};
        if (row != 0) {
            bounds.fields << Record;
            bounds.equal << row;
        }
    }
    return readEntries(engine, table.isEmpty() ? nullptr : &bounds);
}

QString ChangeJournal::keyText(const QVariantList &keyValues)
{
    QStringList parts;
    // A null leaves its place empty, so 12, null and A give 12||A and the later parts keep their
    // position.
    for (const QVariant &v : keyValues)
        parts << (v.isNull() ? QString() : v.toString());
    return parts.join(QLatin1Char('|'));
}

QString ChangeJournal::keyOf(const TableDef &def, int group, const QVariantList &stored)
{
    if (group < 0 || group >= def.journalKeys.size())
        return {};
    QVariantList values;
    for (const QString &field : def.journalKeys.at(group))
        values << stored.value(def.fieldIndex(field));
    return keyText(values);
}

QVector<JournalEntry> ChangeJournal::entriesOfKey(Engine &engine, const QString &table, int group, const QString &key)
{
    StoredBounds bounds;
    bounds.fields = {TableName, group == 0 ? Key1 : Key2};
    bounds.equal = {table, key};
    return readEntries(engine, &bounds);
}

void ChangeJournal::begin()
{
    // The text has whole seconds, so two commits within one second share it and the time alone
    // cannot tell their order.
    m_at = codec::dateTimeText(QDateTime::currentDateTime());
    m_pending.clear();
}

Result ChangeJournal::write(const QString &table, RowId row, JournalAction action, const QVector<JournalField> &fields)
{
    return insertEntry(table, row, action, fields, QVariant(), QVariant());
}

Result ChangeJournal::write(const TableDef &def, RowId row, JournalAction action, const QVector<JournalField> &fields,
    const QVariantList &rowStored)
{
    // For a table without this key group the entry holds null rather than the empty text keyOf()
    // would return.
    const auto key = [&](int group) {
        return group < def.journalKeys.size() ? QVariant(keyOf(def, group, rowStored)) : QVariant();
    };
    return insertEntry(def.name, row, action, fields, key(0), key(1));
}

Result ChangeJournal::insertEntry(const QString &table, RowId row, JournalAction action,
    const QVector<JournalField> &fields, const QVariant &key1, const QVariant &key2)
{
    if (!m_store) {
        m_writer = m_engine.writer();
        m_store = m_engine.table(ChangeJournal::table(), TableScope::Stored);
    }
    // Covers only a journal never begun: flush() does not clear m_at, so a later commit that skips
    // begin() would carry the earlier time.
    if (m_at.isEmpty())
        begin();
    m_pending.append(
        {m_at, m_writer.login, m_writer.workstation, table, row, actionName(action), fieldsText(fields), key1, key2});
    return Result::success();
}

Result ChangeJournal::flush()
{
    if (m_pending.isEmpty())
        return Result::success();
    // The queue is emptied before the insert, so rows of a failed commit cannot slip into the next
    // flush. m_store is set by now, because only insertEntry() fills the queue and it makes the
    // store first.
    const QVector<QVariantList> rows = std::exchange(m_pending, {});
    return m_store->insertMany(rows);
}

} // namespace store
