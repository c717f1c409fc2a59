// A private set of open tables on its own connection: cursors by alias, work tables, relations,
// transactions and the allocation of register codes.
#include "store/datasession.h"

#include <QAtomicInt>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace store {

namespace {
QAtomicInt sessionCounter;

QString levelName(int level)
{
    return QStringLiteral("level%1").arg(level);
}

} // namespace

std::unique_ptr<Engine> openEngine(const Database &database, const QString &purpose)
{
    return database.storage().connect(purpose);
}

DataSession::DataSession(Database &database, const QString &name) : m_database(database)
{
    const QString purpose = name.isEmpty() ? QStringLiteral("session") : name;
    m_engine = openEngine(m_database, purpose + QString::number(sessionCounter.fetchAndAddRelaxed(1)));
    m_lastCheck.start();
    m_dataVersion = m_engine->foreignChanges();
}

DataSession::~DataSession()
{
    // What is pending is discarded; an open transaction is rolled back; work tables go with their cursors.
    try {
        while (m_level > 0)
            rollback();
    } catch (...) {
    }
    m_relations.clear();
    m_cursors.clear();
    m_changeJournal.reset();
    m_engine.reset(); // the tables' statements are gone first
}

ChangeJournal &DataSession::changeJournal()
{
    if (!m_changeJournal)
        m_changeJournal = std::make_unique<ChangeJournal>(*m_engine);
    return *m_changeJournal;
}

Cursor &DataSession::adopt(std::unique_ptr<Cursor> cursor)
{
    // The alias is taken only once the table has been read: an open that fails leaves nothing behind,
    // and the next use opens the table again.
    Cursor &c = *cursor;
    c.loadAll();
    m_cursors.push_back(std::move(cursor));
    c.m_set.top();
    m_current = c.alias();
    return c;
}

Cursor &DataSession::open(const QString &table, const QString &alias)
{
    return openCursor(table, std::nullopt, alias);
}

Cursor &DataSession::open(const QString &table, const StoredRange &range, const QString &alias)
{
    return openCursor(table, range, alias);
}

Cursor &DataSession::openCursor(const QString &table, const std::optional<StoredRange> &range, const QString &alias)
{
    const TableDef *def = m_database.table(table);
    if (!def)
        throw Error(AliasNotFound, QStringLiteral("Таблица %1 не найдена в базе данных.").arg(table), table);
    const QString name = alias.isEmpty() ? def->name : alias;
    if (isOpen(name))
        throw Error(GeneralFailure, QStringLiteral("Псевдоним %1 уже используется.").arg(name), name);
    std::unique_ptr<Cursor> cursor(new Cursor(*this, name, *def, CursorKind::DatabaseTable));
    for (const Tag &tag : m_database.tags(def->name))
        cursor->addTag(tag);
    cursor->m_reader.useRange(range);
    return adopt(std::move(cursor));
}

void DataSession::checkWorkAlias(const QString &alias) const
{
    // A work table copied to the engine for a query lives in the session's temporary schema under its alias;
    // a database table's name there would hide the stored table from every query of the session.
    if (alias.isEmpty() || m_database.table(alias))
        throw Error(GeneralFailure, QStringLiteral("Имя %1 нельзя дать рабочей таблице.").arg(alias), alias);
}

Cursor &DataSession::query(
    const QString &alias, const QString &sqlText, const QVariantList &params, const QList<FieldDef> &columns)
{
    checkWorkAlias(alias);
    if (isOpen(alias))
        close(alias);
    publishWorkTables(sqlText);
    TableDef def = m_engine->queryIntoWork(alias, sqlText, params, columns);
    std::unique_ptr<Cursor> cursor(new Cursor(*this, alias, std::move(def), CursorKind::QueryResult));
    return adopt(std::move(cursor));
}

Cursor &DataSession::createWorkTable(
    const QString &alias, const QList<FieldDef> &fields, const QList<QVariantList> &rows)
{
    checkWorkAlias(alias);
    if (isOpen(alias))
        close(alias);
    TableDef def;
    def.name = alias;
    def.fields = fields;
    std::unique_ptr<Cursor> cursor(new Cursor(*this, alias, def, CursorKind::WorkTable));
    // Identities follow the rows' order, so that they read back in it.
    QList<QVariantList> stored;
    stored.reserve(rows.size());
    for (const QVariantList &row : rows) {
        QVariantList values;
        values.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            values << toStored(fields.at(i), row.value(i));
        stored.append(std::move(values));
    }
    cursor->m_reader.memory()->fill(stored);
    return adopt(std::move(cursor));
}

void DataSession::publishWorkTables(const QString &statement)
{
    // The statement sees a work table as it was committed, as it saw the engine's own work tables: copied
    // whole into one of the engine's under its alias, afresh at every query that names it.
    for (const auto &c : m_cursors) {
        if (c->kind() != CursorKind::WorkTable)
            continue;
        const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(c->alias())),
            QRegularExpression::CaseInsensitiveOption);
        if (!statement.contains(named))
            continue;
        m_engine->createWork(c->alias(), c->definition().fields);
        m_published.insert(c->alias().toLower());
        const QString fill = QStringLiteral("work_copy");
        if (Result r = m_engine->savepoint(fill); !r)
            throw Error(r);
        const std::unique_ptr<TableStore> copy = m_engine->table(c->definition(), TableScope::Work);
        if (Result r = copy->insertCopied(c->m_reader.memory()->copiedRows()); !r) {
            m_engine->rollbackTo(fill);
            m_engine->release(fill);
            throw Error(r);
        }
        if (Result r = m_engine->release(fill); !r)
            throw Error(r);
    }
}

Cursor &DataSession::pivot(const QString &inputAlias, const QString &outputAlias, int rowField, int columnField,
    int dataField, const PivotOptions &options)
{
    Cursor &input = cursor(inputAlias);
    const int r = rowField - 1, c = columnField - 1, d = dataField - 1;
    for (int f : {r, c, d}) {
        if (f < 0 || f >= input.fieldCount())
            throw Error(FieldNotFound, QStringLiteral("Поле номер %1 не найдено в %2.").arg(f + 1).arg(inputAlias));
    }
    const QList<QVariantList> rows = input.visibleRows();
    auto less = [](const QVariant &a, const QVariant &b) { return compareKeys(a, b) < 0; };
    struct KeyLess
    {
        bool operator()(const QVariant &a, const QVariant &b) const { return compareKeys(a, b) < 0; }
    };
    std::map<QVariant, int, KeyLess> firstSeen; // the rows kept in order of appearance: value -> position

    QList<QVariant> rowValues;
    QList<QVariant> columnValues;
    for (const QVariantList &row : rows) {
        rowValues.append(row.at(r));
        columnValues.append(row.at(c));
    }
    auto unique = [&](QList<QVariant> &values, bool keepOrder) {
        if (keepOrder) {
            // Looked up by key, so that many distinct rows cost no more than sorting them.
            QList<QVariant> seen;
            for (const QVariant &v : std::as_const(values)) {
                if (firstSeen.emplace(v, int(seen.size())).second)
                    seen.append(v);
            }
            values = seen;
            return;
        }
        std::stable_sort(values.begin(), values.end(), less);
        values.erase(std::unique(values.begin(), values.end(),
                         [](const QVariant &a, const QVariant &b) { return compareKeys(a, b) == 0; }),
            values.end());
    };
    unique(rowValues, options.rowOrder == PivotOptions::RowOrder::FirstAppearance);
    unique(columnValues, false);

    auto indexOf = [&](const QList<QVariant> &values, const QVariant &v, bool sorted) -> int {
        if (sorted) {
            auto it = std::lower_bound(values.cbegin(), values.cend(), v, less);
            return int(it - values.cbegin());
        }
        const auto found = firstSeen.find(v);
        return found == firstSeen.cend() ? -1 : found->second;
    };

    const FieldDef &dataDef = input.field(d);
    QList<FieldDef> fields {input.field(r)};
    for (const QVariant &v : std::as_const(columnValues)) {
        FieldDef f = dataDef;
        f.check.clear();
        f.notNull = false;
        f.name = options.columnName ? options.columnName(v) : v.toString().trimmed();
        fields.append(f);
    }
    const QVariant missing = options.missing ? *options.missing : blankValue(dataDef);
    const int width = int(columnValues.size());
    QVector<QVariant> cells(rowValues.size() * width, missing);
    QVector<bool> filled(cells.size(), false);
    const bool rowsSorted = options.rowOrder == PivotOptions::RowOrder::Ascending;
    for (const QVariantList &row : rows) {
        const int ri = indexOf(rowValues, row.at(r), rowsSorted);
        const int ci = indexOf(columnValues, row.at(c), true);
        const int at = ri * width + ci;
        if (!filled.at(at)) {
            cells[at] = row.at(d);
            filled[at] = true;
        } else if (options.combine) {
            cells[at] = options.combine(cells.at(at), row.at(d));
        }
    }

    Cursor &out = createWorkTable(outputAlias, fields);
    QList<QVariantList> stored;
    stored.reserve(rowValues.size());
    for (int i = 0; i < rowValues.size(); ++i) {
        QVariantList row;
        row.reserve(width + 1);
        row << toStored(fields.at(0), rowValues.at(i));
        for (int k = 0; k < width; ++k)
            row << toStored(fields.at(k + 1), cells.at(i * width + k));
        stored.append(std::move(row));
    }
    out.m_reader.memory()->fill(stored);
    out.loadAll();
    out.goTop();
    m_current = out.alias();
    return out;
}

bool DataSession::isOpen(const QString &alias) const
{
    return std::any_of(m_cursors.cbegin(), m_cursors.cend(),
        [&](const auto &c) { return c->alias().compare(alias, Qt::CaseInsensitive) == 0; });
}

// The reference is valid until the alias is closed. An unknown alias throws; isOpen tells
// beforehand.
Cursor &DataSession::cursor(const QString &alias) const
{
    for (const auto &c : m_cursors) {
        if (c->alias().compare(alias, Qt::CaseInsensitive) == 0)
            return *c;
    }
    throw Error(AliasNotFound, QStringLiteral("Псевдоним %1 не найден.").arg(alias), alias);
}

Cursor &DataSession::current() const
{
    if (m_current.isEmpty())
        throw Error(AliasNotFound, QStringLiteral("Нет открытой таблицы."));
    return cursor(m_current);
}

void DataSession::select(const QString &alias)
{
    // The look-up rejects an unknown alias before the current one changes, and yields the spelling
    // it was opened with.
    m_current = cursor(alias).alias();
}

void DataSession::close(const QString &alias)
{
    Cursor &c = cursor(alias);
    c.revert();
    std::erase_if(m_relations, [&](const Relation &r) { return r.parent == &c || r.child == &c; });
    std::erase_if(m_journal, [&](const Journal &j) { return j.cursor == &c; });
    // A query's result lives in the engine, and so does a work table's copy made for a query.
    const bool inEngine = c.kind() == CursorKind::QueryResult || m_published.remove(c.alias().toLower());
    const QString name = c.alias();
    std::erase_if(m_cursors, [&](const auto &p) { return p.get() == &c; });
    if (inEngine)
        m_engine->dropWork(name);
    if (m_current.compare(name, Qt::CaseInsensitive) == 0)
        m_current = m_cursors.empty() ? QString() : m_cursors.front()->alias();
}

QStringList DataSession::aliases() const
{
    QStringList out;
    for (const auto &c : m_cursors)
        out << c->alias();
    return out;
}

std::vector<Cursor *> DataSession::cursors() const
{
    std::vector<Cursor *> out;
    for (const auto &c : m_cursors)
        out.push_back(c.get());
    return out;
}

// Ties the child to the parent's current row: parentKey computes a key from that row, and the
// child is limited by it through childTag. The relation takes effect at once, not at the parent's
// next move.
void DataSession::setRelation(
    const QString &parentAlias, RowKey parentKey, const QString &childAlias, const QString &childTag)
{
    Cursor &parent = cursor(parentAlias);
    Cursor &child = cursor(childAlias);
    if (!child.findTag(childTag))
        throw Error(GeneralFailure, QStringLiteral("Тег %1 не найден в таблице %2.").arg(childTag, childAlias));
    m_relations.push_back(Relation {&parent, std::move(parentKey), &child, childTag});
    parentMoved(&parent);
}

void DataSession::clearRelations(const QString &parentAlias)
{
    Cursor &parent = cursor(parentAlias);
    for (const Relation &r : m_relations) {
        // The children are reached through the relations, so this runs before those are erased.
        if (r.parent == &parent)
            r.child->setKeyRange(r.childTag, std::nullopt);
    }
    std::erase_if(m_relations, [&](const Relation &r) { return r.parent == &parent; });
}

void DataSession::parentMoved(Cursor *parent)
{
    for (const Relation &r : m_relations) {
        if (r.parent != parent)
            continue;
        const int row = parent->currentRow();
        // A parent without a current row passes a null key; clearRelations passes no key at all.
        r.child->setKeyRange(r.childTag, row >= 0 ? r.key(RowView(*parent, row)) : QVariant());
        r.child->goTop();
    }
}

qint64 DataSession::foreignChanges(bool throttled)
{
    if (throttled && m_lastCheck.isValid() && m_lastCheck.elapsed() < m_settings.refreshIntervalMs)
        return m_foreign;
    const qint64 version = m_engine->foreignChanges();
    m_lastCheck.restart();
    if (version != m_dataVersion) {
        m_dataVersion = version;
        ++m_foreign;
    }
    return m_foreign;
}

Result DataSession::begin(TransactionMode mode)
{
    if (m_failed)
        return failedWhole();
    const bool whole = m_level == 0 && mode == TransactionMode::Whole;
    if (m_level == 0) {
        if (Result r = m_engine->beginWrite(); !r)
            return r;
        m_versions.clear();
    }
    // A Nested outermost level has a savepoint too, so that a rollback can keep the lock while it restores
    // the code counters; a Whole one takes it only when it gives a code.
    if (!whole) {
        if (Result r = m_engine->savepoint(levelName(m_level + 1)); !r) {
            if (m_level == 0)
                m_engine->rollback();
            return r;
        }
    }
    if (m_level == 0) {
        m_whole = whole;
        m_wholeSavepoint = false;
        m_wroteWhole = false;
    }
    ++m_level;
    m_undoMarks.push_back(m_workUndo.open());
    return Result::success();
}

Result DataSession::end()
{
    if (m_level == 0)
        return Result::failure(
            GeneralFailure, QStringLiteral("Транзакция не начата."), QStringLiteral("END TRANSACTION"));
    if (m_failed)
        return failedWhole();
    if (Result r = m_level == 1 ? m_engine->commit() : m_engine->release(levelName(m_level)); !r)
        return r;
    // Rows committed at this level now belong to the level around it, or are final.
    for (Journal &j : m_journal) {
        if (j.level == m_level)
            j.level = m_level - 1;
    }
    --m_level;
    m_workUndo.close();
    m_undoMarks.pop_back();
    if (m_level == 0) {
        m_journal.clear();
        m_transactionCodes.clear();
        m_versions.clear();
        m_whole = false;
    }
    return Result::success();
}

void DataSession::rollback()
{
    if (m_level == 0)
        return;
    // The work tables go back with the stored ones.
    m_workUndo.undo(m_undoMarks.back());
    m_workUndo.close();
    m_undoMarks.pop_back();
    // A failed commit of a Whole transaction has rolled the engine back already, but to the savepoint that
    // keeps its codes given.
    const bool engineOpen = !m_failed || (m_level == 1 && m_wholeSavepoint);
    if (!engineOpen) {
    } else if (m_level == 1 && m_whole && !m_wholeSavepoint) {
        m_engine->rollback(); // no code was given: nothing to keep
    } else {
        m_engine->rollbackTo(levelName(m_level));
        m_engine->release(levelName(m_level));
        // Codes given inside the transaction stay given: the rows that hold them are pending again, and
        // another workstation must never receive them.
        bool kept = restoreCodeCounters();
        if (m_level == 1 && (!kept || !m_engine->commit()))
            m_engine->rollback();
    }
    if (m_level == 1) {
        m_transactionCodes.clear();
        m_whole = m_failed = false;
    }
    m_versions.clear();
    // Rows committed inside the transaction are pending again, so that a revert discards them.
    for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it) {
        if (it->level != m_level)
            continue;
        it->cursor->restoreRows(it->saved);
        // Other cursors of the table may have read what the transaction wrote: they read again.
        if (it->cursor->kind() == CursorKind::DatabaseTable) {
            noteLocalCommit(it->cursor->tableName());
            it->cursor->m_reader.sawLocalCommits();
        }
    }
    std::erase_if(m_journal, [&](const Journal &j) { return j.level == m_level; });
    // The change log went back with the transaction: versions read inside it may be given again.
    for (const auto &c : m_cursors) {
        if (c->kind() == CursorKind::DatabaseTable)
            c->m_reader.forgetVersion();
    }
    --m_level;
}

void DataSession::journal(Cursor *cursor, const QVector<Cursor::Row> &saved)
{
    // Saved rows are marked with the level they were committed in, which decides whether a
    // rollback restores them. The cursor pointer is not owned; close removes its entries.
    m_journal.push_back(Journal {m_level, cursor, saved});
}

qint64 DataSession::nextCode(const QString &table)
{
    if (m_level > 0 && m_whole && !m_wholeSavepoint) {
        // A rollback must keep the code given under the lock: the savepoint is taken now, before any write.
        if (m_wroteWhole || m_failed || m_level > 1)
            throw Error(GeneralFailure, QStringLiteral("Код нельзя выдать в этой транзакции после записи."), table);
        if (Result r = m_engine->savepoint(levelName(1)); !r)
            throw Error(r);
        m_wholeSavepoint = true;
    }
    const bool own = m_level == 0;
    if (own) {
        if (Result r = m_engine->beginWrite(); !r)
            throw Error(r);
    }
    try {
        const qint64 next = m_engine->takeCode(table);
        const QString name = table.toLower();
        if (!own)
            m_transactionCodes[name] = std::max(m_transactionCodes.value(name), next + 1);
        if (own) {
            if (Result r = m_engine->commit(); !r)
                throw Error(r);
        }
        return next;
    } catch (...) {
        if (own)
            m_engine->rollback();
        throw;
    }
}

bool DataSession::restoreCodeCounters()
{
    for (auto it = m_transactionCodes.cbegin(); it != m_transactionCodes.cend(); ++it) {
        if (!m_engine->keepCode(it.key(), it.value()))
            return false;
    }
    return true;
}

qint64 DataSession::tableVersion(const QString &table) const
{
    const QString name = table.toLower();
    const bool locked = holdsLock();
    if (locked) {
        const auto known = m_versions.constFind(name);
        if (known != m_versions.cend())
            return *known;
    }
    const qint64 version = m_engine->tableVersion(table);
    if (locked)
        m_versions.insert(name, version);
    return version;
}

void DataSession::noteVersion(const QString &table, qint64 version) const
{
    if (holdsLock())
        m_versions.insert(table.toLower(), version);
}

void DataSession::ownWriteEnds()
{
    m_ownWrite = false;
    m_versions.clear();
}

Result DataSession::failedWhole()
{
    return Result::failure(GeneralFailure, QStringLiteral("Транзакция отменена: запись в ней не удалась."),
        QStringLiteral("END TRANSACTION"));
}

void DataSession::wholeFailed()
{
    // What the transaction wrote goes at once; a savepoint taken for its codes keeps the lock until rollback().
    if (m_wholeSavepoint)
        m_engine->rollbackTo(levelName(1));
    else
        m_engine->rollback();
    m_failed = true;
    m_versions.clear();
}

Transaction::Transaction(DataSession &session, TransactionMode mode)
    : m_session(session), m_begun(session.begin(mode)), m_open(m_begun.ok())
{
}

Transaction::~Transaction()
{
    if (m_open)
        m_session.rollback();
}

Result Transaction::end()
{
    if (!m_open)
        return m_begun;
    Result r = m_session.end();
    // A failed end leaves the level open, so it can be tried again, and otherwise the destructor
    // rolls it back.
    if (r)
        m_open = false;
    return r;
}

void Transaction::rollback()
{
    // Without the flag a second call would roll back the level around this one.
    if (m_open) {
        m_session.rollback();
        m_open = false;
    }
}

} // namespace store
