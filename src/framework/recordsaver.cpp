// Saving a form's buffered tables: one transaction with a savepoint per table, the conflict question asked
// outside it, failure messages in the order of the tables.
#include "framework/recordsaver.h"

#include "framework/prompter.h"
#include "store/datasession.h"

#include <algorithm>

namespace framework {

namespace {

// Commits a session's buffered tables one after another, as a rule in a transaction for each, and
// answers a failure with a question or a message and a revert. save walks the tables in the
// session's order, asks parentComesAfterChild whether the parent has to be written ahead of its
// turn, and takes the wording from failureText. The static helpers work on the session they are
// given, to switch buffering on and off around editing or to drop changes by table name.
const QString attention = QStringLiteral("Внимание!");

} // namespace

RecordSaver::RecordSaver(store::DataSession &session, Prompter &prompter) : m_session(session), m_prompter(prompter)
{
}

void RecordSaver::revertBuffered(store::DataSession &s, const QStringList &aliases)
{
    for (const QString &alias : aliases) {
        // The order of the tests matters: the cursor is asked for only once the alias is known to
        // be open.
        if (!alias.isEmpty() && s.isOpen(alias) && s.cursor(alias).buffering() != store::Buffering::None)
            s.cursor(alias).revert();
    }
}

void RecordSaver::bufferUnbuffered(store::DataSession &s)
{
    for (store::Cursor *open : s.cursors()) {
        if (open->buffering() == store::Buffering::None && !open->hasPendingChanges())
            open->setBuffering(store::Buffering::OptimisticTable);
    }
}

void RecordSaver::unbufferUnchanged(store::DataSession &s)
{
    for (store::Cursor *c : s.cursors()) {
        // A table that still has pending changes keeps its buffering, so the changes stay there to
        // be committed or reverted.
        if (!c->hasPendingChanges())
            c->setBuffering(store::Buffering::None);
    }
}

QString RecordSaver::failureText(const store::Result &r)
{
    switch (r.number) {
    case store::PrimaryKeyNotUnique:
        return QStringLiteral("Нарушение уникальности первичного ключа.");
    case store::TriggerFailed:
        return QStringLiteral("Ошибка триггера.");
    case store::NullNotAllowed:
        return QStringLiteral("Поле не поддерживает значения NULL");
    case store::FieldRuleViolated:
        return QStringLiteral("Нарушение правила поля");
    case store::RecordInUse:
        return QStringLiteral("Запись уже используется в сети");
    case store::RecordRuleViolated:
        return QStringLiteral("Нарушение правила записи");
    case store::UniqueIndexViolated:
        return QStringLiteral("Нарушение уникальности индекса");
    default:
        return QStringLiteral("Ошибка: ") + r.message;
    }
}

// Goes by whichever name is met first: with the session's order "lines", "orders", parent "orders"
// and child "lines" give true, and the reverse order gives false. An empty name means there is no
// relation to look after.
bool RecordSaver::parentComesAfterChild(const QString &parentAlias, const QString &childAlias) const
{
    if (parentAlias.isEmpty() || childAlias.isEmpty())
        return false;
    // The first of the two in the session's order decides.
    for (const QString &alias : m_session.aliases()) {
        if (alias.compare(childAlias, Qt::CaseInsensitive) == 0)
            return true;
        if (alias.compare(parentAlias, Qt::CaseInsensitive) == 0)
            return false;
    }
    return false;
}

struct RecordSaver::Table
{
    enum class Rule
    {
        DeletedRow, // the deleted current row alone, overwriting
        DeletedTable, // every pending change, overwriting
        Whole // every pending change, overwriting only once the user agreed
    };
    enum class Outcome
    {
        Saved,
        Failed,
        Conflict
    };

    store::Cursor *cursor = nullptr;
    Rule rule = Rule::Whole;
    bool overwrite = false; // Yes to the conflict question
    bool settled = false; // told and reverted, or stored: no part of a later try
    bool saved = false;
    // What the last try made of the table.
    Outcome outcome = Outcome::Saved;
    QString notice; // what a failure shows
    bool overwriteFailed = false;
    // The server went away: nothing of the table was stored, and its edits stay for the next save.
    bool connectionLost = false;
};

namespace {

const QString conflictQuestion
    = QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?");
const QString failurePrefix = QStringLiteral("Ошибка при обновлении таблицы: ");
const QString connectionLostNotice
    = QStringLiteral("Нет связи с сервером базы данных: изменения не сохранены. Они остались в окне; сохраните их "
                     "еще раз, когда связь восстановится.");

int failedSoFar = 0;

} // namespace

int RecordSaver::failedTables()
{
    return failedSoFar;
}

void RecordSaver::setAlongside(const QString &alias, Alongside step, const std::vector<store::Cursor *> &itsTables)
{
    m_alongside.insert(alias.toLower(), std::move(step));
    m_alongsideTables.insert(m_alongsideTables.end(), itsTables.cbegin(), itsTables.cend());
}

void RecordSaver::commitTable(Table &t, bool &parentFirst, const QString &parentAlias)
{
    store::DataSession &s = m_session;
    store::Cursor &c = *t.cursor;
    s.select(c.alias());
    t.outcome = Table::Outcome::Saved;
    t.notice.clear();
    t.overwriteFailed = false;
    t.connectionLost = false;

    store::Transaction savepoint(s);
    store::Result r = savepoint.result();
    if (r) {
        if (t.rule == Table::Rule::DeletedRow) {
            // The table's other changes stay pending.
            r = c.commitCurrent(store::Overwrite::Yes);
        } else {
            if (parentFirst && s.isOpen(parentAlias)) {
                // Its outcome is not examined: a parent row that fails stays pending for its own turn.
                (void)s.cursor(parentAlias).commit(store::Overwrite::No);
            }
            parentFirst = false;
            const bool overwrite = t.rule == Table::Rule::DeletedTable || t.overwrite;
            r = c.commit(overwrite ? store::Overwrite::Yes : store::Overwrite::No);
        }
    }
    std::optional<QString> refused;
    if (r) {
        const auto step = m_alongside.constFind(c.alias().toLower());
        if (step != m_alongside.cend() && *step)
            refused = (*step)();
    }
    if (r && !refused)
        r = savepoint.end();
    if (r && !refused)
        return;
    savepoint.rollback();
    t.outcome = Table::Outcome::Failed;
    if (refused) {
        t.notice = *refused;
    } else if (r.number == store::ChangedByOther && !t.overwrite) {
        t.outcome = Table::Outcome::Conflict;
    } else if (r.number == store::ServerNotReached) {
        t.connectionLost = true;
    } else if (t.overwrite) {
        t.overwriteFailed = true; // the user agreed, and it still failed
    } else {
        t.notice = failurePrefix + failureText(r);
    }
}

bool RecordSaver::attempt(std::vector<Table> &tables, bool parentFirst, const QString &parentAlias)
{
    store::Transaction whole(m_session);
    if (const store::Result begun = whole.result(); !begun) {
        for (Table &t : tables) {
            if (!t.settled) {
                t.outcome = Table::Outcome::Failed;
                t.connectionLost = begun.number == store::ServerNotReached;
                t.notice = t.connectionLost ? QString() : failurePrefix + failureText(begun);
            }
        }
        return true;
    }
    bool conflicts = false;
    for (Table &t : tables) {
        if (t.settled)
            continue;
        commitTable(t, parentFirst, parentAlias);
        conflicts = conflicts || t.outcome == Table::Outcome::Conflict;
    }
    if (conflicts) {
        // The questions wait for the user, and the write lock must not: everything goes back to pending.
        whole.rollback();
        return false;
    }
    if (const store::Result done = whole.end(); !done) {
        whole.rollback();
        for (Table &t : tables) {
            if (!t.settled && t.outcome == Table::Outcome::Saved) {
                t.outcome = Table::Outcome::Failed;
                t.connectionLost = done.number == store::ServerNotReached;
                t.notice = t.overwrite || t.connectionLost ? QString() : failurePrefix + failureText(done);
                t.overwriteFailed = t.overwrite && !t.connectionLost;
            }
        }
    }
    return true;
}

void RecordSaver::settleFailures(std::vector<Table> &tables, bool askConflicts)
{
    bool lostTold = false;
    for (Table &t : tables) {
        if (t.settled)
            continue;
        if (t.outcome == Table::Outcome::Failed && t.connectionLost) {
            // Nothing of the save was stored: the edits stay pending, told once for the whole save.
            t.settled = true;
            t.saved = false;
            ++failedSoFar;
            if (!lostTold)
                m_prompter.ask(connectionLostNotice, attention);
            lostTold = true;
            continue;
        }
        switch (t.outcome) {
        case Table::Outcome::Saved:
            if (!askConflicts) {
                t.saved = true;
                t.settled = true;
            }
            continue;
        case Table::Outcome::Conflict:
            if (m_prompter.ask(conflictQuestion, attention, Buttons::YesNo, Icon::Exclamation) == Answer::Yes) {
                t.overwrite = true;
                continue;
            }
            break;
        case Table::Outcome::Failed:
            if (t.overwriteFailed)
                m_prompter.ask(QStringLiteral("Невозможно применить изменения."), attention);
            break;
        }
        t.cursor->revert();
        t.settled = true;
        t.saved = false;
        ++failedSoFar;
        if (!t.notice.isEmpty())
            m_prompter.ask(t.notice, attention);
    }
}

bool RecordSaver::save(const QString &parentAlias, const QString &childAlias)
{
    store::DataSession &s = m_session;
    const QString entry = s.currentAlias();
    // Each table's rule is taken once: a try that is rolled back must not change how the next one saves it.
    std::vector<Table> tables;
    for (store::Cursor *c : s.cursors()) {
        if (c->buffering() == store::Buffering::None
            || std::find(m_alongsideTables.cbegin(), m_alongsideTables.cend(), c) != m_alongsideTables.cend())
            continue;
        Table t;
        t.cursor = c;
        if (c->isCurrentDeleted())
            t.rule = m_deletedCurrent == DeletedCurrent::RowAlone ? Table::Rule::DeletedRow : Table::Rule::DeletedTable;
        tables.push_back(t);
    }
    if (!tables.empty()) {
        const bool parentFirst = parentComesAfterChild(parentAlias, childAlias);
        // Every question makes a table settled or overwritten: the tries end.
        while (!attempt(tables, parentFirst, parentAlias))
            settleFailures(tables, true);
        settleFailures(tables, false);
    }
    if (!entry.isEmpty() && s.isOpen(entry))
        s.select(entry);
    return tables.empty() || tables.back().saved;
}

} // namespace framework
