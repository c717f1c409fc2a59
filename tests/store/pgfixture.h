// A store on a fresh database of the tests' server: a table of every field type, connections of the store and a
// connection of another program beside them.
#pragma once

#include "store/postgres/pgconnection.h"
#include "store/postgres/pgengine.h"
#include "store/postgres/pgstorage.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <memory>

class PgStoreTest : public support::PgServerTest
{
protected:
    void SetUp() override
    {
        support::PgServerTest::SetUp();
        if (HasFatalFailure())
            return;
        storage = openStorage();
        ASSERT_TRUE(storage);
        storage->defineTable(items);
        const store::pg::Status opened = other.open(conninfo(), QStringLiteral("psql@elsewhere"));
        ASSERT_TRUE(opened) << opened.message.toStdString();
    }

    // The store's view of the database, as one workstation opens it.
    std::unique_ptr<store::pg::PgStorage> openStorage(const QString &user = {}, int busyTimeoutMs = 200)
    {
        store::pg::ServerLogin login;
        login.conninfo = conninfo();
        login.applicationName = QStringLiteral("nurse@ws1");
        login.user = user;
        store::DatabaseOptions options;
        options.busyTimeoutMs = busyTimeoutMs;
        store::pg::OpenFailure why;
        auto opened = store::pg::PgStorage::open(login, options, &why);
        EXPECT_TRUE(opened) << why.result.message.toStdString();
        return opened;
    }

    static store::TableDef itemsTable()
    {
        using store::FieldDef;
        store::TableDef t;
        t.name = "items";
        t.assignsCode = true;
        t.fields = {FieldDef::integer("code"), FieldDef::text("name", 10), FieldDef::integer("qty"),
            FieldDef::real("price"), FieldDef::date("day"), FieldDef::dateTime("at"), FieldDef::logical("paid")};
        t.indexes = {store::IndexDef {"items_name", {"name"}, true}, store::IndexDef {"items_day", {"day", "qty"}}};
        return t;
    }

    // Stores a row of buffered values (every field, in field order) through the engine's table.
    store::RowId insert(store::TableStore &table, const QVariantList &values)
    {
        QVariantList stored;
        for (int i = 0; i < items.fields.size(); ++i)
            stored << store::toStored(items.fields.at(i), values.value(i));
        store::RowId id = 0;
        const store::Result r = table.insert(stored, &id);
        EXPECT_TRUE(r.ok()) << r.message.toStdString() << " " << r.detail.toStdString();
        return id;
    }

    // Runs SQL as another program would, on its own connection; a failure fails the test.
    store::pg::Rows sql(const QString &text, const QVariantList &params = {})
    {
        store::pg::Rows rows;
        const store::pg::Status s = other.query(text, params, &rows);
        EXPECT_TRUE(s) << text.toStdString() << ": " << s.message.toStdString();
        return rows;
    }
    QVariant scalar(const QString &text, const QVariantList &params = {})
    {
        const store::pg::Rows rows = sql(text, params);
        return rows.count() > 0 ? rows.value(0, 0) : QVariant();
    }
    void command(const QString &text)
    {
        const store::pg::Status s = other.command(text);
        ASSERT_TRUE(s) << text.toStdString() << ": " << s.message.toStdString();
    }

    store::TableDef items = itemsTable();
    std::unique_ptr<store::pg::PgStorage> storage;
    store::pg::Connection other; // another program on the same database
};
