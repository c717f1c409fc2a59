// The moment between the booking rules' check and the booking's commit: an action run once, just before the
// connection begins a write transaction.
#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <functional>
#include <sqlite3.h>

namespace boardtest {

class BeforeWriting
{
public:
    BeforeWriting(const QSqlDatabase &db, std::function<void()> action) : m_action(std::move(action))
    {
        const QVariant handle = db.driver()->handle();
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &BeforeWriting::traced, this);
    }
    ~BeforeWriting() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    BeforeWriting(const BeforeWriting &) = delete;
    BeforeWriting &operator=(const BeforeWriting &) = delete;
    bool ran() const { return !m_action; }

private:
    static int traced(unsigned, void *self, void *, void *sql)
    {
        auto *me = static_cast<BeforeWriting *>(self);
        if (me->m_action && qstrncmp(static_cast<const char *>(sql), "BEGIN IMMEDIATE", 15) == 0) {
            const std::function<void()> action = std::move(me->m_action);
            me->m_action = nullptr;
            action();
        }
        return 0;
    }

    sqlite3 *m_handle = nullptr;
    std::function<void()> m_action;
};

} // namespace boardtest
