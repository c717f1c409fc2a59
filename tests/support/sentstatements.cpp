/*
 * Collects the SQL a session's connection sends, hooking whichever engine the session has: a watch
 * on the server connection, which the destructor must take off because it captures this object, or
 * a StatementTrace that ends with its owner.
 */
#include "support/sentstatements.h"

#include "store/postgres/pgengine.h"
#include "store/sqlite/sqliteengine.h"
#include "support/statementtrace.h"

namespace support {

SentStatements::SentStatements(store::DataSession &session)
{
    if (auto *pg = dynamic_cast<store::pg::PgEngine *>(&session.engine())) {
        m_server = &pg->connection();
        m_server->setWatch([this](const QString &sql, bool preparing) {
            if (!preparing)
                sent << sql;
        });
        return;
    }
    // A reference cast, so an engine of neither kind throws std::bad_cast here.
    const auto &file = dynamic_cast<const store::sqlite::SqliteEngine &>(session.engine());
    m_trace = std::make_unique<StatementTrace>(file.connection(), [this](const char *sql) {
        if (qstrcmp(sql, "PRAGMA data_version") != 0)
            sent << QString::fromUtf8(sql);
    });
}

SentStatements::~SentStatements()
{
    if (m_server)
        m_server->setWatch({});
}

int SentStatements::containing(const QString &text) const
{
    return int(sent.filter(text, Qt::CaseInsensitive).size());
}

} // namespace support
