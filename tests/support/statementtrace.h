// A watch on the statements a connection runs: the action is called with each statement's text just before
// the engine runs it, so that a test can act at an exact moment of a commit (another workstation writing
// before the lock is taken, or the process ending in the middle of it).
#pragma once

#include <QSqlDatabase>

#include <functional>

struct sqlite3;

namespace support {

class StatementTrace
{
public:
    StatementTrace(const QSqlDatabase &db, std::function<void(const char *statement)> action);
    ~StatementTrace();
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

private:
    static int traced(unsigned kind, void *self, void *statement, void *text);

    ::sqlite3 *m_handle = nullptr;
    std::function<void(const char *)> m_action;
};

} // namespace support
