// Tables committed in one transaction, rolled back and reverted when one fails.
#include "forms/tablecommit.h"

#include "store/datasession.h"

namespace forms {

bool commitTable(store::DataSession &session, store::Cursor &table)
{
    return commitTables(session, {&table});
}

bool commitTables(store::DataSession &session, const QList<store::Cursor *> &tables)
{
    store::Transaction transaction(session);
    store::Result result = transaction.result();
    for (store::Cursor *table : tables) {
        if (result)
            result = table->commit(store::Overwrite::No);
    }
    if (result)
        result = transaction.end();
    if (result)
        return true;
    transaction.rollback();
    for (store::Cursor *table : tables) {
        table->revert();
        // A table committed before the failing one read its rows as stored by the commit undone now.
        if (tables.size() > 1)
            table->refresh();
    }
    return false;
}

} // namespace forms
