// A fixture over a fresh database with the nine tables, and rows stored in them in one call each, as another
// program would store them.
#pragma once

#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>

namespace support {

// A voucher that covers every day the tests use.
inline const QDateTime VoucherBegin {QDate(2012, 1, 1), QTime(0, 0)};
inline const QDateTime VoucherEnd {QDate(2012, 12, 31), QTime(23, 59)};

class NineTablesTest : public ::testing::Test
{
protected:
    explicit NineTablesTest(const QString &fileName = QStringLiteral("data/virando.db"), int busyTimeoutMs = 200);
    // On the given engine: on a server the test's own database there, named after the file.
    explicit NineTablesTest(
        const Engine &engine, const QString &fileName = QStringLiteral("data/virando.db"), int busyTimeoutMs = 200);

    QString path() const { return db->path(); }

    support::SqlRows run(const QString &sql, const QVariantList &params = {}) { return db.run(sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params); }
    std::unique_ptr<store::Database> otherWorkstation() const { return db.otherWorkstation(); }
    std::unique_ptr<store::Database> otherWorkstation(int busyTimeoutMs) const
    {
        return db.otherWorkstation(busyTimeoutMs);
    }

    // Each register row takes the next code after the largest stored; the code is returned.
    int executor(const QString &name);
    int procedure(
        const QString &name, int peoples = 1, int nomoney = -1, const QString &frequency = QStringLiteral("неважно"));
    int patient(const QString &name, const QDateTime &begin = VoucherBegin, const QDateTime &end = VoucherEnd,
        const QString &passtype = QStringLiteral("коммерческая"));
    int doctor(const QString &name);
    void pair(int exec, int proc);
    // One begin time of a pair's timetable version in force from `from`.
    void slot(int exec, int proc, const QString &time, int length, const QDate &from);
    void prescribe(int pat, int proc, int count = 0, const QString &frequency = QStringLiteral("неважно"));
    void book(const QDate &day, const QString &time, int proc, int exec, int pat, int length = 30, bool money = false);

    QTemporaryDir dir;
    TestDatabase db;

private:
    int nextCode(const QString &table);
};

} // namespace support
