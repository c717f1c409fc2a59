// One table's commit in a transaction, rolled back and reverted when it fails.
#include "forms/tablecommit.h"

#include "store/datasession.h"

namespace forms {

bool commitTable(store::DataSession &session, store::Cursor &table)
{
    store::Transaction transaction(session);
    store::Result result = transaction.result();
    if (result)
        result = table.commit(store::Overwrite::No);
    if (result)
        result = transaction.end();
    if (result)
        return true;
    transaction.rollback();
    table.revert();
    return false;
}

} // namespace forms
