// A database file for one test and other workstations opening the same file.
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QSqlError>

namespace support {

// Opens one database file through independent store::Database objects and runs SQL on the first of
// them. The constructor and both otherWorkstation() calls go through open(), so each object gets
// the same path and definitions. m_db has to stay declared after m_path and m_define, since its
// initializer calls open(), which reads both.
TestDatabase::TestDatabase(const QString &path, Definitions define, int busyTimeoutMs)
    : m_path(path), m_define(std::move(define)), m_busyTimeoutMs(busyTimeoutMs), m_db(open(busyTimeoutMs))
{
}

store::Database *TestDatabase::open(int busyTimeoutMs) const
{
    store::DatabaseOptions options;
    options.busyTimeoutMs = busyTimeoutMs;
    auto db = std::make_unique<store::Database>(m_path, options);
    if (m_define)
        m_define(*db);
    // Ownership passes to the caller only here; if m_define throws, the unique_ptr still frees the
    // database.
    return db.release();
}

std::unique_ptr<store::Database> TestDatabase::otherWorkstation() const
{
    return otherWorkstation(m_busyTimeoutMs);
}

std::unique_ptr<store::Database> TestDatabase::otherWorkstation(int busyTimeoutMs) const
{
    return std::unique_ptr<store::Database>(open(busyTimeoutMs));
}

QSqlQuery TestDatabase::run(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q(m_db->connection());
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    // EXPECT_TRUE records a failure without stopping, so a query that failed is still returned to
    // the caller.
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &params) const
{
    QSqlQuery q = run(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

} // namespace support
