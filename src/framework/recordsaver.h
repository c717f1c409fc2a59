// Saving a form's buffered tables (the toolbar's `UpdateRows`), apart from any widget: every buffered table
// of the session in turn, the grid relation's parent before its child, the conflict question when another
// workstation changed a row meanwhile, and a message for every failure. A table that fails is reverted.
#pragma once

#include <QString>
#include <QStringList>

namespace store {
class DataSession;
struct Result;
} // namespace store

namespace framework {

class Prompter;

class RecordSaver
{
public:
    RecordSaver(store::DataSession &session, Prompter &prompter);

    // Commits every buffered table of the session; parentAlias and childAlias name the tables of the grid
    // relation (empty until the first add through the grid). True when the last buffered table handled was
    // saved. The table current on entry is current again on return.
    bool save(const QString &parentAlias, const QString &childAlias);

    // Reverts each of the named tables that is open and buffered; empty names are passed over.
    static void revertBuffered(store::DataSession &session, const QStringList &aliases);
    // Puts every unbuffered table without pending changes under optimistic table buffering, and back.
    static void bufferUnbuffered(store::DataSession &session);
    static void unbufferUnchanged(store::DataSession &session);

    // The text that follows "Ошибка при обновлении таблицы: " for a failed commit.
    static QString failureText(const store::Result &result);

private:
    bool parentComesAfterChild(const QString &parentAlias, const QString &childAlias) const;

    store::DataSession &m_session;
    Prompter &m_prompter;
};

} // namespace framework
