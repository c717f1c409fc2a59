// A fresh clinic database in a temporary directory, with helpers that store rows as another program would.
#pragma once

#include "clinic/tables.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/ninetables.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariantList>

class ClinicTest : public support::NineTablesTest
{
protected:
    ClinicTest() = default;
    explicit ClinicTest(const support::Engine &engine) : NineTablesTest(engine) { }

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void addPair(qint64 execcode, qint64 proccode) { pair(int(execcode), int(proccode)); }

    void addTimetableRow(qint64 execcode, qint64 proccode, const QString &begintime = QStringLiteral("09:00"),
        const QString &fromdate = QStringLiteral("2012-03-01"))
    {
        slot(int(execcode), int(proccode), begintime, 30, QDate::fromString(fromdate, Qt::ISODate));
    }
};
