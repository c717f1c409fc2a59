// Every statement a session's connection sends while the watch lives, on either engine: the SQLite engine's
// trace of the connection, or each round trip to the server. The look for other workstations' commits that
// SQLite asks before a move (PRAGMA data_version) reads no table and is left out.
#pragma once

#include "store/datasession.h"

#include <QStringList>

#include <memory>

namespace store::pg {
class Connection;
}

namespace support {

class StatementTrace;

class SentStatements
{
public:
    explicit SentStatements(store::DataSession &session);
    ~SentStatements();
    SentStatements(const SentStatements &) = delete;
    SentStatements &operator=(const SentStatements &) = delete;

    QStringList sent;
    // The statements sent that contain `text`, case-insensitively.
    int containing(const QString &text) const;

private:
    store::pg::Connection *m_server = nullptr;
    std::unique_ptr<StatementTrace> m_trace;
};

} // namespace support
