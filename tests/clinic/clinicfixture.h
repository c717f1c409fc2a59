// A fresh clinic database in a temporary directory, with helpers that store rows as another program would.
#pragma once

#include "clinic/tables.h"
#include "store/database.h"
#include "store/datasession.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

class ClinicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<store::Database>(path(), options());
        clinic::defineTables(*db);
    }

    QString path() const { return dir.filePath(QStringLiteral("data/virando.db")); }

    static store::DatabaseOptions options()
    {
        store::DatabaseOptions o;
        o.busyTimeoutMs = 200;
        return o;
    }

    // Runs SQL on the database's own connection, failing the test when it fails.
    QSqlQuery run(const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery q(db->connection());
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant &p : params)
            q.addBindValue(p);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        return q;
    }

    void addPair(qint64 execcode, qint64 proccode)
    {
        run(QStringLiteral("INSERT INTO executors_procedures (execcode, proccode) VALUES (?, ?)"),
            {execcode, proccode});
    }

    void addTimetableRow(qint64 execcode, qint64 proccode, const QString &begintime = QStringLiteral("09:00"),
        const QString &fromdate = QStringLiteral("2012-03-01"))
    {
        run(QStringLiteral(
                "INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) VALUES (?, ?, ?, 30, ?)"),
            {execcode, proccode, begintime, fromdate});
    }

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
};
