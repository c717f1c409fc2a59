// The copy between databases reads each table of the source in identity order through its engine and writes
// the rows in batches through the target's, so that it needs neither engine's SQL and each side's stored forms
// stay its own.
#include "store/copy.h"

#include "store/engine.h"

#include <QLocale>

namespace store {

namespace {

constexpr int BatchRows = 2000;

QString counted(qint64 n)
{
    return QLocale(QLocale::Russian).toString(n);
}

qint64 rowCount(Engine &engine, const TableDef &def)
{
    std::unique_ptr<StoredRows> rows = engine.table(def, TableScope::Stored)->read(nullptr);
    qint64 n = 0;
    while (rows->next())
        ++n;
    return n;
}

// The row's values in the stored forms of its fields; a value the source holds in no form of its type is
// written as the text it holds, for the target to take or refuse.
QVariantList storedRow(StoredRows &rows, const TableDef &def)
{
    QVariantList stored;
    stored.reserve(def.fields.size());
    for (int i = 0; i < def.fields.size(); ++i) {
        QString odd;
        const QVariant value = rows.value(i, &odd);
        stored << (odd.isEmpty() ? toStored(def.fields.at(i), value) : QVariant(odd));
    }
    return stored;
}

// Writes a batch; when the target refuses it, finds each refused row by writing them one at a time under a
// savepoint, so that every refused value is named and nothing of the batch stays.
void writeBatch(Engine &target, TableStore &table, const TableDef &def, const QVector<TableStore::CopiedRow> &batch,
    QStringList &refused)
{
    const QString mark = QStringLiteral("store_copy");
    if (const Result r = target.savepoint(mark); !r)
        throw Error(r);
    if (table.insertCopied(batch)) {
        target.release(mark);
        return;
    }
    target.rollbackTo(mark);
    for (const TableStore::CopiedRow &row : batch) {
        const Result r = table.insertCopied({row});
        if (r)
            continue;
        refused << QStringLiteral("таблица %1, строка %2: %3")
                       .arg(def.name)
                       .arg(row.id)
                       .arg(r.detail.isEmpty() ? r.message : r.detail.section(QLatin1Char('\n'), 0, 0));
        target.rollbackTo(mark);
    }
    target.release(mark);
}

} // namespace

CopyOutcome copyDatabase(Database &from, Database &to, const std::function<void(const QString &)> &tell)
{
    CopyOutcome outcome;
    auto say = [&](const QString &line) {
        outcome.said << line;
        if (tell)
            tell(line);
    };
    Engine &source = from.engine();
    Engine &target = to.engine();
    const QStringList tables = from.tableNames();
    for (const QString &name : tables) {
        const TableDef *def = to.table(name);
        if (!def)
            throw Error(GeneralFailure, QStringLiteral("В базе данных %1 нет таблицы %2.").arg(to.path(), name));
        std::unique_ptr<StoredRows> any = target.table(*def, TableScope::Stored)->read(nullptr);
        if (any->next())
            throw Error(GeneralFailure,
                QStringLiteral("Таблица %1 в базе данных %2 не пуста: данные переносятся только в пустые таблицы. "
                               "Ничего не перенесено.")
                    .arg(name, to.path()));
    }

    QHash<QString, qint64> copied;
    if (const Result r = target.beginWrite(); !r)
        throw Error(r);
    try {
        for (const QString &name : tables) {
            const TableDef &def = *from.table(name);
            std::unique_ptr<TableStore> table = target.table(*to.table(name), TableScope::Stored);
            std::unique_ptr<StoredRows> rows = source.table(def, TableScope::Stored)->read(nullptr);
            QVector<TableStore::CopiedRow> batch;
            batch.reserve(BatchRows);
            qint64 n = 0;
            while (rows->next()) {
                batch.append({rows->identity(), storedRow(*rows, def)});
                ++n;
                if (batch.size() == BatchRows) {
                    writeBatch(target, *table, def, batch, outcome.refused);
                    batch.clear();
                }
            }
            if (!batch.isEmpty())
                writeBatch(target, *table, def, batch, outcome.refused);
            copied.insert(name, n);
            if (def.assignsCode) {
                if (const Result r = target.keepCode(name, source.nextCode(name)); !r)
                    throw Error(r);
            }
            say(QStringLiteral("Таблица %1: перенесено строк — %2.").arg(name, counted(n)));
        }
        if (!outcome.refused.isEmpty()) {
            target.rollback();
            say(QStringLiteral("База данных %1 не приняла значения в строках (их %2): ничего не перенесено. "
                               "Исправьте их в исходной базе данных и повторите перенос.")
                    .arg(to.path())
                    .arg(outcome.refused.size()));
            return outcome;
        }
        if (const Result r = target.commit(); !r)
            throw Error(r);
    } catch (...) {
        target.rollback();
        throw;
    }

    // What was stored is counted again, as another reader of the target sees it.
    qint64 total = 0;
    for (const QString &name : tables) {
        const qint64 stored = rowCount(target, *to.table(name));
        if (stored != copied.value(name))
            throw Error(GeneralFailure,
                QStringLiteral("В таблице %1 базы данных %2 после переноса строк — %3, а в исходной — %4.")
                    .arg(name, to.path(), counted(stored), counted(copied.value(name))));
        total += stored;
    }
    say(QStringLiteral("Перенесено строк: %1, таблиц: %2; числа строк сверены, счетчики кодов сохранены.")
            .arg(counted(total))
            .arg(tables.size()));
    outcome.done = true;
    return outcome;
}

} // namespace store
