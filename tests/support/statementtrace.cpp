// The statement watch over the engine's own trace of the connection.
#include "support/statementtrace.h"

#include "store/sqlite/sql.h"

#include <sqlite3.h>

namespace support {

StatementTrace::StatementTrace(const QSqlDatabase &db, std::function<void(const char *)> action)
    : m_handle(store::sql::handleOf(db)), m_action(std::move(action))
{
    if (m_handle)
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementTrace::traced, this);
}

StatementTrace::~StatementTrace()
{
    if (m_handle)
        sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
}

int StatementTrace::traced(unsigned, void *self, void *, void *text)
{
    auto *me = static_cast<StatementTrace *>(self);
    // A statement of a trigger comes as a comment of its own: only what the program runs counts.
    const char *statement = static_cast<const char *>(text);
    if (me->m_action && !(statement[0] == '-' && statement[1] == '-'))
        me->m_action(statement);
    return 0;
}

} // namespace support
