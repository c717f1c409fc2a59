// Saving a form's buffered tables: commit in a transaction per table, the conflict question, failure messages.
#include "framework/recordsaver.h"

#include "framework/prompter.h"
#include "store/datasession.h"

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

bool RecordSaver::save(const QString &parentAlias, const QString &childAlias)
{
    store::DataSession &s = m_session;
    const QString entry = s.currentAlias();
    // True from the start, so a session with no buffered table counts as saved.
    bool result = true;
    bool parentFirst = parentComesAfterChild(parentAlias, childAlias);

    for (const QString &alias : s.aliases()) {
        store::Cursor &c = s.cursor(alias);
        s.select(alias);
        if (c.buffering() == store::Buffering::None)
            continue;

        QString message;
        store::Result r;
        if (c.isCurrentDeleted()) {
            // The deleted current record alone, overwriting: the table's other changes stay pending.
            r = c.commitCurrent(store::Overwrite::Yes);
            if (r) {
                result = true;
                continue;
            }
        } else {
            r = s.begin();
            if (r) {
                if (parentFirst && s.isOpen(parentAlias)) {
                    // Its outcome is not examined: a parent row that fails stays pending for its own turn.
                    (void)s.cursor(parentAlias).commit(store::Overwrite::No);
                }
                // Cleared by the first transaction that begins, whichever table it is for, so the
                // parent is written ahead once at most. With the order "notes", "lines", "orders"
                // the parent "orders" is committed within the transaction of "notes".
                parentFirst = false;
                r = c.commit(store::Overwrite::No);
                if (r)
                    r = s.end();
                if (r) {
                    result = true;
                    continue;
                }
                // Reached when the commit failed and also when the commit went through but ending
                // the transaction did not.
                s.rollback();
            }
        }

        // Failure handling of the table.
        bool saved = false;
        if (r.number == store::ChangedByOther) {
            const Answer answer = m_prompter.ask(
                QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?"),
                attention, Buttons::YesNo, Icon::Exclamation);
            if (answer == Answer::Yes) {
                // The first attempt has been rolled back, so overwriting needs a transaction of
                // its own. A failure at any of its three steps leaves saved false, and the table
                // is reverted below.
                store::Result f = s.begin();
                if (f) {
                    f = c.commit(store::Overwrite::Yes);
                    if (f)
                        f = s.end();
                    if (!f)
                        s.rollback();
                }
                if (f)
                    saved = true;
                else
                    m_prompter.ask(QStringLiteral("Невозможно применить изменения."), attention);
            }
        } else {
            message = failureText(r);
        }
        if (saved) {
            result = true;
            continue;
        }
        // The failed table loses its pending changes here, and the loop goes on with the next
        // table.
        c.revert();
        result = false;
        // The message is empty after a conflict, since the user has already answered the question
        // or been told that the changes cannot be applied.
        if (!message.isEmpty())
            m_prompter.ask(QStringLiteral("Ошибка при обновлении таблицы: ") + message, attention);
    }
    // The loop selects each table in turn, so the one current on entry has to be selected again,
    // provided it is still open.
    if (!entry.isEmpty() && s.isOpen(entry))
        s.select(entry);
    return result;
}

} // namespace framework
