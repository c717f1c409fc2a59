// Saving a form's buffered tables (the toolbar's `UpdateRows`), apart from any widget: every buffered table
// of the session in turn, the grid relation's parent before its child, the conflict question when another
// workstation changed a row meanwhile, and a message for every failure. A table that fails is reverted, unless the
// server went away: then nothing was stored and the edits stay.
//
// One save is one transaction, with a savepoint per table so that a table can fail alone: a crash stores all
// of it or none. Nobody is asked anything while the transaction holds the write lock: a conflict rolls the
// whole transaction back, the questions are asked, and the save is tried again with the answers.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace store {
class Cursor;
class DataSession;
struct Result;
} // namespace store

namespace framework {

class Prompter;

class RecordSaver
{
public:
    RecordSaver(store::DataSession &session, Prompter &prompter);

    // How a table whose current row is a pending deletion is saved, overwriting either way: that row alone,
    // the table's other changes staying pending; or every pending change of the table at once.
    enum class DeletedCurrent
    {
        RowAlone,
        WholeTable
    };
    void setDeletedCurrent(DeletedCurrent how) { m_deletedCurrent = how; }

    // What goes with a table's commit: it runs inside the table's savepoint once the table's rows are
    // committed, so that what it writes is stored with them or not at all. It returns the message of its
    // failure, shown as it stands with the title "Внимание!" (an empty one: nothing is shown); a failure
    // undoes the table's commit too, and the table is reverted as after any failure. The tables that the step
    // commits itself are named in `itsTables`: the save passes over them.
    using Alongside = std::function<std::optional<QString>()>;
    void setAlongside(const QString &alias, Alongside step, const std::vector<store::Cursor *> &itsTables = {});

    // Commits every buffered table of the session; parentAlias and childAlias name the tables of the grid
    // relation (empty until the first add through the grid). True when the last buffered table handled was
    // saved. The table current on entry is current again on return.
    bool save(const QString &parentAlias, const QString &childAlias);

    // Reverts each of the named tables that is open and buffered; empty names are passed over.
    static void revertBuffered(store::DataSession &session, const QStringList &aliases);
    // Puts every unbuffered table without pending changes under optimistic table buffering, and back.
    static void bufferUnbuffered(store::DataSession &session);
    static void unbufferUnchanged(store::DataSession &session);

    // How many tables the saves of this run have failed and reverted so far. A save's result tells only of its
    // last table: whoever must know whether any table of a form's save failed, through the form's own
    // operations, compares this before and after.
    static int failedTables();

    // The text that follows "Ошибка при обновлении таблицы: " for a failed commit.
    static QString failureText(const store::Result &result);

private:
    struct Table;
    bool parentComesAfterChild(const QString &parentAlias, const QString &childAlias) const;
    // One try of the whole save in one transaction; false when it was rolled back for questions to ask.
    bool attempt(std::vector<Table> &tables, bool parentFirst, const QString &parentAlias);
    void commitTable(Table &table, bool &parentFirst, const QString &parentAlias);
    // Outside the transaction: the failures of the last try are told, the conflicts asked about.
    void settleFailures(std::vector<Table> &tables, bool askConflicts);

    store::DataSession &m_session;
    Prompter &m_prompter;
    DeletedCurrent m_deletedCurrent = DeletedCurrent::RowAlone;
    QHash<QString, Alongside> m_alongside; // by alias in lower case
    std::vector<store::Cursor *> m_alongsideTables;
};

} // namespace framework
